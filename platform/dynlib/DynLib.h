// Library routines bound by name at their first call: the library is loaded from the folder of
// the running program, the routine looked up in it. A missing library or routine is an error
// the caller sees (with the loader's text), never a crash.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qz {

// One loaded library; unloaded when the last holder lets it go.
class SharedLibrary {
public:
    // The library of that file name beside the running program, shared by every holder in the
    // module. nullptr with the loader's text in error when it cannot be loaded.
    static std::shared_ptr<SharedLibrary> load(const std::string& fileName, std::string& error);

    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // nullptr with the loader's text in error when the library has no such routine.
    void* symbol(const std::string& name, std::string& error) const;
    const std::string& fileName() const { return fileName_; }

private:
    SharedLibrary(std::string fileName, void* handle);
    std::string fileName_;
    void* handle_;
};

template <class Signature> class LazyProc;

// LazyProc<int16_t(int32_t, int32_t)> send{"libqzNTW32.so", "_qzSendData_Network"};
// if (auto r = send(1, 2)) use(*r); else report(send.error());
template <class R, class... Args> class LazyProc<R(Args...)> {
public:
    using Pointer = R (*)(Args...);
    // A call's result: the routine's result, or nullopt (false for a routine without one) when
    // it cannot be bound.
    using Result = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

    LazyProc(std::string library, std::string routine)
        : library_(std::move(library))
        , routine_(std::move(routine))
    {
    }

    // Binds at the first need; a failed bind is tried again at the next.
    bool bound() { return pointer() != nullptr; }

    Pointer pointer()
    {
        std::lock_guard lock(mutex_);
        if (!fn_) bind();
        return fn_;
    }

    Result operator()(Args... args)
    {
        Pointer fn = pointer();
        if constexpr (std::is_void_v<R>) {
            if (!fn) return false;
            fn(std::forward<Args>(args)...);
            return true;
        } else {
            if (!fn) return std::nullopt;
            return fn(std::forward<Args>(args)...);
        }
    }

    // The loader's text of the last failed bind; empty once bound.
    std::string error() const
    {
        std::lock_guard lock(mutex_);
        return error_;
    }

    const std::string& library() const { return library_; }
    const std::string& routine() const { return routine_; }

private:
    void bind()
    {
        std::string error;
        auto lib = SharedLibrary::load(library_, error);
        void* sym = lib ? lib->symbol(routine_, error) : nullptr;
        if (!sym) {
            error_ = std::move(error);
            return;
        }
        lib_ = std::move(lib);
        fn_ = reinterpret_cast<Pointer>(sym);
        error_.clear();
    }

    std::string library_;
    std::string routine_;
    mutable std::mutex mutex_;
    std::shared_ptr<SharedLibrary> lib_;
    Pointer fn_ = nullptr;
    std::string error_;
};

} // namespace qz
