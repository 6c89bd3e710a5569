#pragma once

// File work off the user-interface thread, so that windows keep painting
// while a disk or a card reader takes its time. The work is the file layer's
// alone: it touches no widget and no tree, and whatever it needs of the user
// interface (a message box, a repaint) it asks for through OnUiThread.

#include <functional>

namespace WorkerThread {

// Whether the user's input is taken while the work runs: only where a modal
// window is up that blocks every other window of the program (the progress
// window with its Stop button); else it is held back until the caller lets
// the event loop run again.
enum class Input { heldBack, taken };

// Runs work on a thread of its own and returns when it has ended, rethrowing
// here whatever it threw. Meanwhile this thread runs an event loop that paints
// and answers OnUiThread but takes no socket notifications, and calls
// everyFrame at frame rate. The file layer keeps global state: the caller
// must not use it until this returns.
void Run(const std::function<void()>& work, const std::function<void()>& everyFrame = {},
         Input input = Input::heldBack);

// True on the user-interface thread, and when there is no application.
bool IsUiThread();

// Calls call on the user-interface thread and waits for it to end,
// rethrowing here whatever it threw; on that thread itself, calls it at once.
void OnUiThread(const std::function<void()>& call);

}  // namespace WorkerThread
