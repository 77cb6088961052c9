#include "gui/background_work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/progdlg.h>
#include <wx/utils.h>

#include "replay/progress.h"

std::function<bool()> gProgressCancelHook;

namespace {

// Work this short shows no dialog, so reading a small file does not flash one.
constexpr auto kQuietTime = std::chrono::milliseconds(300);
// How often the dialog is brought up to date.
constexpr auto kTick = std::chrono::milliseconds(40);
constexpr int kRange = 1000;

// Shared by the worker and the waiting UI thread.
class Shared : public ProgressObserver {
public:
    bool Progress(uint64_t done, uint64_t total) override {
        if (total > 0) {
            const uint64_t value = done >= total ? kRange : done * kRange / total;
            permille.store(static_cast<int>(value), std::memory_order_relaxed);
        }
        return !cancel.load(std::memory_order_relaxed);
    }
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }
    // Waits up to `time` for the work to end; whether it has.
    bool WaitFinished(std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, time, [this] { return finished_; });
    }

    std::atomic<int> permille{-1};  // -1 until the work reports
    std::atomic<bool> cancel{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
};

}  // namespace

bool RunWithProgress(wxWindow* parent, const wxString& title, const wxString& message, bool canCancel,
                     const std::function<void()>& work) {
    Shared shared;
    // What the work throws (out of memory) is thrown on here, as if it had run here.
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            ScopedProgress progress(&shared);
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        shared.Finish();
    });

    bool cancelled = false;
    std::unique_ptr<wxBusyCursor> busy;
    std::unique_ptr<wxGenericProgressDialog> dialog;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (gProgressCancelHook && gProgressCancelHook()) cancelled = true;
        if (cancelled) shared.cancel = true;
        if (shared.WaitFinished(dialog ? kTick : kQuietTime / 6)) break;
        if (!dialog && std::chrono::steady_clock::now() - start >= kQuietTime) {
            busy = std::make_unique<wxBusyCursor>();
            long style = wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME;
            if (canCancel) style |= wxPD_CAN_ABORT;
            dialog = std::make_unique<wxGenericProgressDialog>(title, message, kRange, parent, style);
        }
        if (dialog) {
            const int value = shared.permille.load(std::memory_order_relaxed);
            // Update and Pulse let the windows repaint; false: "Cancel" was pressed.
            const bool goOn = value < 0 ? dialog->Pulse() : dialog->Update(value < kRange ? value : kRange - 1);
            if (!goOn && canCancel) {
                cancelled = true;
                dialog->Update(dialog->GetValue(), "Cancelling...");
            }
        }
    }
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
    return !cancelled;
}
