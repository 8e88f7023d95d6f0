// libFuzzer target for the script parser: any bytes give either an error naming its line,
// short, or a script whose waits are in order, whose files stay inside the output folder, and
// whose events print back to themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/platform/files.h"
#include "game/script.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "script parser fuzz: %s\n", what);
    std::abort();
}

// What a replay writes at, as the recorder would print it.
std::string Print(const Script& s) {
    std::string text;
    if (s.Seed) text += "seed " + std::to_string(*s.Seed) + "\n";
    for (const ScriptEvent& e : s.Events) text += std::to_string(e.Wait) + " " + FormatScriptEvent(e.Event) + "\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Script s;
    std::string error;
    if (!ParseScript(text, s, error)) {
        if (error.rfind("line ", 0) != 0) Fail("an error that names no line");
        if (error.size() > 256) Fail("an error message that quotes too much");
        return 0;
    }
    uint32_t last = 0;
    for (const ScriptEvent& e : s.Events) {
        if (e.Wait == 0 || e.Wait < last) Fail("waits out of order");
        last = e.Wait;
        const bool writes = e.Event.Type == InputEvent::Kind::Shot || e.Event.Type == InputEvent::Kind::State;
        if (writes && !IsPlainRelativePath(e.Event.Path)) Fail("a file outside the output folder");
    }
    const std::string printed = Print(s);
    Script again;
    if (!ParseScript(printed, again, error)) Fail("a printed script does not parse");
    if (Print(again) != printed || again.Events.size() != s.Events.size()) Fail("a script changed when printed");
    return 0;
}
