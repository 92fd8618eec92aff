#pragma once

// Internal to the Firebird layer: status objects for calls into the client
// library, and owners of the library's interfaces.
#include <firebird/Interface.h>

#include "FbLibrary.h"

#include <memory>

// The status of the layer's calls. Every call through it is checked as soon
// as it returns: a failure throws FbError with the whole status vector, so no
// second call can clear the first failure and no null result is used.
class FbStatus : public Firebird::BaseStatusWrapper<FbStatus>
{
public:
    FbStatus() : BaseStatusWrapper(FbLibrary::master()->getStatus()) {}
    ~FbStatus() { dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    // Called by the interface wrappers after every call.
    static void checkException(FbStatus* status)
    {
        if (status->dirty && (status->getState() & Firebird::IStatus::STATE_ERRORS))
            FbLibrary::raise(status);
    }
};

// For clean-up only (closing, freeing, rolling back on the way out): calls
// through it never throw; the caller looks at failed() right after the one
// call and releases the interface itself when the call failed.
class FbQuietStatus : public Firebird::CheckStatusWrapper
{
public:
    FbQuietStatus() : CheckStatusWrapper(FbLibrary::master()->getStatus()) {}
    ~FbQuietStatus() { dispose(); }
    FbQuietStatus(const FbQuietStatus&) = delete;
    FbQuietStatus& operator=(const FbQuietStatus&) = delete;

    bool failed() const { return getState() & Firebird::IStatus::STATE_ERRORS; }
};

// Interfaces that end with release() (metadata, metadata builders) or with
// dispose() (parameter-block builders), owned for exactly one scope.
struct FbReleaser
{
    template <typename T> void operator()(T* p) const { p->release(); }
};
struct FbDisposer
{
    template <typename T> void operator()(T* p) const { p->dispose(); }
};
template <typename T> using FbReleased = std::unique_ptr<T, FbReleaser>;
template <typename T> using FbDisposed = std::unique_ptr<T, FbDisposer>;

// Ends an interface whose closing call (close, cancel, free, detach,
// rollback) releases it on success; when that call fails, the interface is
// released here. Never throws: for error paths and destructors.
//     fbEndQuietly(rs, [](auto* r, auto* st) { r->close(st); });
template <typename T, typename End>
void fbEndQuietly(T* object, End end) noexcept
{
    if (!object || !FbLibrary::isLoaded())
        return;
    FbQuietStatus st;
    end(object, &st);
    if (st.failed())
        object->release();
}
