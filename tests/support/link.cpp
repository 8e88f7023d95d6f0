/*
 * Joins two transports through one mutex-guarded wire that holds a queue for each direction.
 * Sending stamps a packet with the time it falls due and appends it to the other side's queue;
 * receiving sweeps its own queue for packets whose time has come and otherwise sleeps on the
 * condition variable. Faults are drawn from a seeded generator at send time, so receiving only has
 * to compare times. Both ends share ownership of the wire, which lets one be destroyed while the
 * other is still in use.
 */
#include "support/link.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>

namespace {

struct InFlight {
    uint64_t DueMs;
    uint64_t Order;  // keeps the control lane in order and equal due times stable
    Datagram Packet;
};

struct Wire {
    std::mutex Lock;
    std::condition_variable Arrived;
    LinkConditions Conditions;
    std::mt19937_64 Random;
    std::deque<InFlight> ToEnd[2];
    bool Open[2] = {true, true};
    bool Cut = false;
    uint64_t NextOrder = 0;
    // Indexed by the receiving side, like ToEnd.
    uint64_t LastControlDue[2] = {0, 0};
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

    uint64_t NowMs() const {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count());
    }
    // Advances the shared generator, so the caller must hold Lock.
    double Chance() { return std::uniform_real_distribution<double>(0, 1)(Random); }
};

struct LinkEnd : Transport {
    std::shared_ptr<Wire> Shared;
    int Side;  // 0 host, 1 joiner

    LinkEnd(std::shared_ptr<Wire> w, int side) : Shared(std::move(w)), Side(side) {}
    // Wakes a receiver blocked on the other side, which would otherwise sleep out its timeout
    // before seeing the closure.
    ~LinkEnd() override {
        std::lock_guard<std::mutex> hold(Shared->Lock);
        Shared->Open[Side] = false;
        Shared->Arrived.notify_all();
    }

    void Send(Lane via, const std::vector<uint8_t>& bytes) override {
        Wire& w = *Shared;
        std::lock_guard<std::mutex> hold(w.Lock);
        if (w.Cut || !w.Open[1 - Side]) return;
        const LinkConditions& c = w.Conditions;
        const uint64_t now = w.NowMs();
        auto post = [&](uint64_t due) {
            w.ToEnd[1 - Side].push_back({due, w.NextOrder++, {via, bytes}});
        };
        if (via == Lane::Control) {
            // Reliable and in order: never earlier than the control datagram before it.
            uint64_t due = std::max(now + c.DelayMs, w.LastControlDue[1 - Side]);
            w.LastControlDue[1 - Side] = due;
            post(due);
        } else {
            if (w.Chance() < c.Loss) return;
            auto due = [&] {
                uint64_t d = now + c.DelayMs + (c.JitterMs ? w.Random() % (c.JitterMs + 1) : 0);
                // With DelayMs 40 and JitterMs 10, a packet normally takes 40 to 50 ms; a
                // reordered one takes 91 to 101, so ordinary packets sent up to 40 ms later still
                // overtake it.
                if (w.Chance() < c.Reordering) d += c.DelayMs + c.JitterMs + 1;
                return d;
            };
            post(due());
            // The copy draws its own jitter and reordering, so it can arrive before the first.
            if (w.Chance() < c.Duplication) post(due());
        }
        w.Arrived.notify_all();
    }

    void Receive(std::vector<Datagram>& out, uint32_t ms) override {
        Wire& w = *Shared;
        std::unique_lock<std::mutex> hold(w.Lock);
        const uint64_t until = w.NowMs() + ms;
        for (;;) {
            auto& queue = w.ToEnd[Side];
            const uint64_t now = w.NowMs();
            uint64_t nextDue = UINT64_MAX;
            bool took = false;
            for (auto it = queue.begin(); it != queue.end();) {
                if (it->DueMs <= now && !w.Cut) {
                    out.push_back(std::move(it->Packet));
                    it = queue.erase(it);
                    took = true;
                } else {
                    nextDue = std::min(nextDue, it->DueMs);
                    ++it;
                }
            }
            // Tested after the sweep, so a timeout of 0 still collects what is due, and so does a
            // closed link.
            if (took || now >= until || !w.Open[1 - Side]) return;
            const uint64_t wake = std::min(until, nextDue);
            // After a cut, overdue packets stay queued and nextDue can lie in the past; waiting 1
            // ms then avoids both a wrapped subtraction and a busy loop.
            w.Arrived.wait_for(hold, std::chrono::milliseconds(wake > now ? wake - now : 1));
        }
    }

    LinkStatus Status() const override {
        std::lock_guard<std::mutex> hold(Shared->Lock);
        return Shared->Open[1 - Side] ? LinkStatus::Connected : LinkStatus::Closed;
    }
    // Status takes the lock itself, so this must not be called with it held.
    std::string Problem() const override { return Status() == LinkStatus::Closed ? "the other side closed the link" : ""; }
    uint32_t Now() override { return static_cast<uint32_t>(Shared->NowMs()); }
};

}  // namespace

LinkEnds MakeLink(const LinkConditions& conditions) {
    auto wire = std::make_shared<Wire>();
    wire->Conditions = conditions;
    wire->Random.seed(conditions.Seed);
    return {std::make_unique<LinkEnd>(wire, 0), std::make_unique<LinkEnd>(wire, 1)};
}

void CutLink(Transport& end) {
    // The cast is unchecked: the end must come from MakeLink. Either end cuts both directions.
    auto& link = static_cast<LinkEnd&>(end);
    std::lock_guard<std::mutex> hold(link.Shared->Lock);
    link.Shared->Cut = true;
}
