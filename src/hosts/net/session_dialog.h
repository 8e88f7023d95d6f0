// The window's side of starting sessions: what the dialog asks for and follows.
#pragma once

#include "hosts/net/online_options.h"

// What starts sessions at the player's request and shows how they go: the window's dialog.
struct SessionDialog {
    // The dialog's Start: the session it asks for, once (the game was asked to make way).
    virtual bool TakeOnlineRequest(OnlineOptions& asked) = 0;
    // The dialog follows `status` while a session starts and the caption while it plays;
    // nullptr when it is over. With `failed`, the dialog stays open with the reason.
    virtual void FollowOnlineSession(OnlineStatus* status, bool failed) = 0;
    // Offline an open menu holds the game; during a session it must not.
    virtual void HoldGameWithMenus(bool hold) = 0;
    // The player closed the window: nothing more is started.
    virtual bool CloseRequested() const = 0;

protected:
    ~SessionDialog() = default;
};
