/*
 * Races up to five downloads of one file and keeps one of them. Start hands a MultiJob to a
 * coordinator thread, which starts one SourceThreadProc per non-empty URL; each source reads
 * through its own XHttp into a memory sink and reports through its events and its lock-guarded
 * fields. The coordinator posts START for the first source that answers, then polls every source
 * in 5 ms waits, posts progress, chooses one by bytes or time and stops the rest, and checks that
 * the announced lengths agree. When a source finishes with success, its data go to the target file
 * in one write. Each run ends by posting COMPLETE, freeing the job and lowering ActiveCount, and
 * Cancel is polled between passes.
 */
#include "foundation/XHttpMulti.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XOwners.h"
#include "foundation/XTrace.h"
#include <process.h>
#include <memory>

const UINT WM_XHTTP_MULTI_CHOSEN = ::RegisterWindowMessageW(L"WM_XHTTP_MULTI_CHOSEN");

// Every coordinator reads this: -1 stays set so that all of them stop, while a matching id is
// cleared by the coordinator it names.
std::atomic<int32_t> XHttpMulti::Cancel{0};
std::atomic<int32_t> XHttpMulti::ActiveCount{0};

namespace {

// Start pre-increments this, so the first id is 1.
std::atomic<uint32_t> g_nextMultiId{0};

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { ::EnterCriticalSection(&cs_); }
    ~Lock() { ::LeaveCriticalSection(&cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
private:
    CRITICAL_SECTION& cs_;
};

// One source: its own download thread writes into its memory sink; the shared
// fields below the lock are read and written only under it, the events only
// signal.
struct XHttpMultiSource {
    int index = 0;
    std::wstring url;
    XMemoryWriteStream sink;
    XHttpOptions options;
    XErrorPair error;  // written by the source thread before `finished` is set
    CRITICAL_SECTION lock;
    int64_t contentLength = -1;
    int64_t received = 0;
    // Set by Choose or by the destructor; the source thread checks it only after writing a chunk,
    // so a stopped source ends at its next piece.
    bool stop = false;
    bool success = false;
    XHandle thread;
    // started and progress reset themselves, so the signals of several chunks merge into one and
    // the coordinator reads `received` instead of counting them; finished stays set, so every
    // later wait still sees it.
    XHandle started{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    XHandle progress{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    XHandle finished{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    explicit XHttpMultiSource(int64_t limit) : sink(limit) { ::InitializeCriticalSection(&lock); }
    // Cleaning up: stop, join, then the events and the lock go.
    ~XHttpMultiSource() {
        {
            Lock l(lock);
            stop = true;
        }
        // The join lasts until the current read returns; a source whose thread never started has
        // no handle and is not waited for.
        if (thread) ::WaitForSingleObject(thread, INFINITE);
        thread.reset();
        ::DeleteCriticalSection(&lock);
    }
    bool eventsOk() const { return started && progress && finished; }
};

unsigned __stdcall SourceThreadProc(void* param) {
    // The coordinator keeps this record alive until it has joined this thread.
    auto* src = static_cast<XHttpMultiSource*>(param);
    XErrorPair error;
    bool success = false;
    XHttp http(src->options);
    if (http.Connect(src->url) && http.SendRequest()) {
        {
            Lock l(src->lock);
            // Stored under the lock before `started` fires, so a started source always has its
            // length in place.
            src->contentLength = http.contentLength();
        }
        ::SetEvent(src->started);
        uint8_t buffer[XHttp::kReadBufferSize];
        for (;;) {
            DWORD got = 0;
            if (!http.ReadChunk(buffer, sizeof(buffer), &got)) break;
            if (got == 0) {
                // Only a body of the announced length counts: a source without
                // a Content-Length never succeeds.
                Lock l(src->lock);
                // With 5000 announced and 5000 received this is true; -1 (unknown) never equals a
                // count, and an announced 0 with no bytes is a success.
                success = src->received == src->contentLength;
                // Cut off before the announced end.
                if (src->contentLength >= 0 && src->received < src->contentLength)
                    error.set(XHTTP_E_READ, ERROR_INTERNET_CONNECTION_ABORTED);
                break;
            }
            if (!src->sink.Write(buffer, got)) {
                error.set(XHTTP_E_MULTI_SINK);
                break;
            }
            {
                Lock l(src->lock);
                // The chunk is already in the sink but not yet counted, so a stopped source's
                // count stays below what it holds.
                if (src->stop) {
                    error.set(XHTTP_E_MULTI_CANCELLED);
                    break;
                }
                src->received += got;
            }
            ::SetEvent(src->progress);
        }
    }
    if (!error.code) error = http.lastError();
    http.Close();
    // Stored before `finished` is set, so a coordinator that sees `finished` reads the whole
    // error.
    src->error = error;
    {
        Lock l(src->lock);
        src->success = success;
    }
    ::SetEvent(src->finished);
    return 0;
}

// The coordinator's record: owns the target stream and the sources.
struct MultiJob {
    // slots[i] holds the source of request.urls[i], so the index posted as the choice names a URL;
    // a slot is reset once its source has finished and been counted.
    XHttpMultiRequest request;
    std::unique_ptr<XFileWriteStream> file;
    XHttpOptions options;
    uint32_t id = 0;
    HANDLE thread = nullptr;
    std::unique_ptr<XHttpMultiSource> slots[XHttpMultiRequest::kMaxSources];

    unsigned Run();
    bool StartSources();
    int LiveCount() const;
    bool LengthsDiffer();
    bool CancelRequested();
    void Choose(int j, int64_t bytes);
    // START, errors and COMPLETE go through PostWithRetry.
    void Post(UINT msg, WPARAM w, LPARAM l) { XHttp::PostWithRetry(request.owner, msg, w, l); }
    // Progress and the choice are posted once; a full queue drops them.
    void PostOnce(UINT msg, WPARAM w, LPARAM l) {
        if (request.owner) FoundationSeams().postMessage(request.owner, msg, w, l);
    }
    void PostErr(uint32_t code) { Post(WM_XHTTP_ERR, id, LPARAM(code)); }
    bool WriteTarget(XHttpMultiSource& src);
    void DiscardTarget();
};

int MultiJob::LiveCount() const {
    int n = 0;
    for (auto& s : slots) n += s != nullptr;
    return n;
}

bool MultiJob::StartSources() {
    bool any = false;
    for (int i = 0; i < XHttpMultiRequest::kMaxSources; ++i) {
        // The pause comes before every index after the first, empty URLs included.
        if (i > 0 && request.pauseMs) ::Sleep(request.pauseMs);
        if (request.urls[i].empty()) continue;
        auto src = std::make_unique<XHttpMultiSource>(request.sourceLimit);
        src->index = i;
        src->url = request.urls[i];
        src->options = options;
        // A source whose events or thread cannot be made is dropped; its record has no thread, so
        // freeing it does not wait.
        if (!src->eventsOk()) continue;
        // The thread gets a raw pointer; the record in slots keeps it alive until the destructor
        // joins.
        HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SourceThreadProc, src.get(), 0, nullptr));
        if (!t) continue;
        src->thread.reset(t);
        slots[i] = std::move(src);
        any = true;
    }
    return any;
}

bool MultiJob::LengthsDiffer() {
    int64_t seen = -1;
    for (auto& s : slots) {
        if (!s) continue;
        int64_t len;
        {
            Lock l(s->lock);
            len = s->contentLength;
        }
        // Only positive lengths count and the first one is the reference: 1000, -1 and 1000 agree,
        // while 1000 and 999 differ.
        if (len <= 0) continue;
        if (seen > 0 && len != seen) return true;
        seen = len;
    }
    return false;
}

bool MultiJob::CancelRequested() {
    // -1 is never cleared, so every coordinator sees it; this job's own id goes back to 0 by
    // compare-exchange, which keeps any value written in between.
    int32_t c = XHttpMulti::Cancel.load();
    if (c != -1 && c != int32_t(id)) return false;
    if (c == int32_t(id)) {
        int32_t expected = c;
        XHttpMulti::Cancel.compare_exchange_strong(expected, 0);
    }
    return true;
}

void MultiJob::Choose(int j, int64_t bytes) {
    // URLs may carry a user name and password; the trace never shows them.
    std::wstring url = XHttp::RedactUrl(slots[j]->url);
    // The trace tells a race among several live sources from a single one; the size is cut to int.
    if (LiveCount() > 1)
        XTrace(L"@@rXHttpMulti-제일 빠른 다운로드 idx [%d] 선택됨.(%ls)(size:%d)", j, url.c_str(), int(bytes));
    else
        XTrace(L"@@rXHttpMulti-단일 다운로드.(%ls)(size:%d)", url.c_str(), int(bytes));
    PostOnce(WM_XHTTP_MULTI_CHOSEN, id, j);
    // The other sources are only flagged; each ends at its next chunk and Run removes it once it
    // has finished.
    for (int k = 0; k < XHttpMultiRequest::kMaxSources; ++k) {
        if (k == j || !slots[k]) continue;
        Lock l(slots[k]->lock);
        slots[k]->stop = true;
    }
}

bool MultiJob::WriteTarget(XHttpMultiSource& src) {
    if (!file) return false;  // nowhere to write: the only caller always gives a path
    int64_t size = src.sink.GetSize();
    // An empty sink skips the write; the file is closed either way, and both results must hold.
    bool ok = size == 0 || file->Write(src.sink.Data(), size);
    ok = file->Close() && ok;
    return ok;
}

void MultiJob::DiscardTarget() {
    if (!file) return;
    file->Close();
    ::DeleteFileW(request.targetPath.c_str());
}

unsigned MultiJob::Run() {
    bool ok = false;
    bool cancelled = false;
    bool failed = false;
    int chosen = -1;
    uint32_t lastError = 0;
    uint32_t chosenError = 0;  // the chosen source's own error, when it fails later

    // With no source running, the error is followed straight by COMPLETE with no choice.
    if (!StartSources()) {
        PostErr(XHTTP_E_MULTI_NO_URL);
        failed = true;
    }

    // Start phase: the first source that answers gives the START message.
    bool startPosted = false;
    // Each pass gives a source up to 10 ms, 5 on started and 5 on finished; the first started
    // source ends the phase, and the others' started signals stay unread.
    while (!failed && !startPosted && LiveCount() > 0) {
        for (int j = 0; j < XHttpMultiRequest::kMaxSources && !startPosted; ++j) {
            auto& s = slots[j];
            if (!s) continue;
            bool started = ::WaitForSingleObject(s->started, 5) == WAIT_OBJECT_0;
            bool finished = false;
            if (!started && ::WaitForSingleObject(s->finished, 5) == WAIT_OBJECT_0) {
                // It may have answered and finished between the two waits.
                finished = true;
                Lock l(s->lock);
                // A source that finished with success counts as started even though its started
                // signal was not seen.
                started = s->success;
            }
            if (!started && !finished && FoundationSeams().multiSourceWaitsRanOutForTesting)
                FoundationSeams().multiSourceWaitsRanOutForTesting(s->finished);
            // Only a source seen finished without success is dropped: asking
            // `finished` once more here would also drop a source that
            // answered and finished after the waits above.
            if (started) {
                int64_t len;
                {
                    Lock l(s->lock);
                    len = s->contentLength;
                }
                Post(WM_XHTTP_START, id, LPARAM(len));
                startPosted = true;
            } else if (finished) {
                // The code is kept as the reason to report if no source succeeds.
                if (s->error.code) lastError = s->error.code;
                s.reset();
            }
        }
        if (!startPosted && CancelRequested()) {
            PostErr(XHTTP_E_MULTI_CANCELLED);
            cancelled = true;
            break;
        }
    }

    // Race.
    bool done = false;
    DWORD t0 = ::GetTickCount();
    // The largest count seen across all sources; a signal that does not raise it posts nothing, so
    // progress never goes backwards when another source leads.
    int64_t most = 0;
    while (!failed && !cancelled && !done && LiveCount() > 0) {
        // Checked on every pass, not only at the first answer: a source that
        // answers later must announce the same length too.
        if (LengthsDiffer()) {
            PostErr(XHTTP_E_MULTI_LENGTHS);
            failed = true;
            break;
        }
        for (int j = 0; j < XHttpMultiRequest::kMaxSources; ++j) {
            auto& s = slots[j];
            if (!s || ::WaitForSingleObject(s->progress, 5) != WAIT_OBJECT_0) continue;
            int64_t b;
            {
                Lock l(s->lock);
                b = s->received;
            }
            if (b <= most) continue;
            most = b;
            // lParam carries only the low 32 bits of the count.
            PostOnce(WM_XHTTP_PROGRESS, id, LPARAM(DWORD(b)));
            // With the defaults (0x40000, 5000 ms), the first source past 262144 bytes, or one
            // that raises `most` after 5 s, is chosen, and only once.
            if (chosen < 0 && (b > options.chooseBytes ||
                               (options.chooseMs && ::GetTickCount() - t0 > DWORD(options.chooseMs)))) {
                chosen = j;
                Choose(j, b);
            }
        }
        for (int k = 0; k < XHttpMultiRequest::kMaxSources && !done; ++k) {
            auto& s = slots[k];
            // Any source that finishes with success ends the race and becomes the chosen one, even
            // if another one was chosen before it.
            if (!s || ::WaitForSingleObject(s->finished, 5) != WAIT_OBJECT_0) continue;
            bool success;
            {
                Lock l(s->lock);
                success = s->success;
            }
            if (success) {
                chosen = k;
                done = true;
                break;
            }
            if (s->error.code) lastError = s->error.code;
            // Lets a chosen source that fails later be reported with its own reason rather than
            // the last one seen.
            if (k == chosen) chosenError = s->error.code ? s->error.code : XHTTP_E_MULTI_ALL_FAILED;
            s.reset();
        }
        if (!done && CancelRequested()) {
            PostErr(XHTTP_E_MULTI_CANCELLED);
            cancelled = true;
        }
    }

    if (!failed && !cancelled) {
        if (chosen < 0) {
            PostErr(lastError ? lastError : XHTTP_E_MULTI_ALL_FAILED);
        } else if (done && slots[chosen]) {
            ok = WriteTarget(*slots[chosen]);
            if (!ok) PostErr(XHTTP_E_MULTI_WRITE);
        } else {
            // The chosen source failed after it was chosen: say why.
            PostErr(chosenError ? chosenError : (lastError ? lastError : XHTTP_E_MULTI_ALL_FAILED));
        }
    }
    // A failed or cancelled download leaves no partial target file.
    if (!ok) DiscardTarget();
    // The target is closed before COMPLETE is posted.
    file.reset();

    // Index 2 and id 7 give 0x00020007; without a choice the high half is 0xFFFF, and ids above
    // 65535 wrap in the low half.
    WPARAM w = (WPARAM(chosen >= 0 ? chosen : 0xFFFF) << 16) | (id & 0xFFFF);
    Post(WM_XHTTP_COMPLETE, w, ok ? 1 : 0);
    // Joins every remaining source thread, after COMPLETE has been posted.
    for (auto& s : slots) s.reset();
    return 0;
}

unsigned __stdcall CoordinatorThreadProc(void* param) {
    std::unique_ptr<MultiJob> job(static_cast<MultiJob*>(param));
    job->Run();
    // The job and its sources are freed before ActiveCount drops, so an owner waiting for 0 finds
    // every source thread joined.
    HANDLE self = job->thread;
    job.reset();
    ::CloseHandle(self);
    --XHttpMulti::ActiveCount;
    return 0;
}

}  // namespace

bool XHttpMulti::Start(const XHttpMultiRequest& request, uint32_t* requestId) {
    auto job = std::make_unique<MultiJob>();
    job->request = request;
    if (!request.targetPath.empty()) {
        job->file = std::make_unique<XFileWriteStream>();
        // The target is opened before the job is counted, so a failure here leaves ActiveCount
        // unchanged and nothing started.
        if (!job->file->Open(request.targetPath.c_str())) return false;
    }
    job->options.agent = request.agent;
    Cancel = 0;
    job->id = ++g_nextMultiId;
    if (requestId) *requestId = job->id;
    ++ActiveCount;
    HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &CoordinatorThreadProc, job.get(), CREATE_SUSPENDED, nullptr));
    if (!thread) {
        --ActiveCount;
        // The job is freed on return and the opened target is removed.
        job->DiscardTarget();
        return false;
    }
    job->thread = thread;
    job.release();
    ::ResumeThread(thread);
    return true;
}
