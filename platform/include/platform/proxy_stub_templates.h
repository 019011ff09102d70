// Proxies and stubs built from the interface declarations themselves (Linux). An
// interface is described by its methods' member pointers; each method's signature
// decides how its arguments travel, and each member pointer names its own vtable slot,
// so neither the order nor the arguments can drift from the declaration.
//
//     const InterfaceMarshaller marshaller =
//         InterfaceMarshalling<IThing, &IThing::get_Count, &IThing::get_Item>::marshaller;
#pragma once

#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"
#include "platform/ref_counted.h"
#include "platform/rpc_wire.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace knobset::rpc {

// The vtable slot a pointer to a virtual member function names. In the Itanium C++ ABI
// such a pointer holds 1 plus the slot's byte offset in the vtable.
template <class Method>
std::size_t slot_of(Method method) {
    struct Raw {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Method) == sizeof(Raw));
    Raw raw{};
    std::memcpy(&raw, &method, sizeof raw);
    return (raw.pointer & 1) != 0 ? (raw.pointer - 1) / sizeof(void*) : ~std::size_t{0};
}

// The number of slots in I's vtable: the slot of a virtual function that a class derived
// from I adds after I's own.
template <class I>
std::size_t slot_count() {
    struct Probe : I {
        virtual void next_slot() {}
    };
    return slot_of(&Probe::next_slot);
}

template <class Arg>
struct ArgCodec; // a signature with an argument type not listed here does not compile

// [in] LONG, ULONG.
template <class T>
struct InScalar {
    static constexpr bool is_out = false;
    struct Slot {
        T value{};
        T arg() { return value; }
    };
    static bool present(T) { return true; }
    static void clear(T) {}
    static HRESULT send(Writer& writer, T value, IRpcChannelBuffer*) {
        writer.value(value);
        return S_OK;
    }
    static HRESULT receive(Reader& reader, Slot& slot) {
        return reader.value(slot.value) ? S_OK : RPC_E_INVALID_DATA;
    }
};
template <>
struct ArgCodec<LONG> : InScalar<LONG> {};
template <>
struct ArgCodec<ULONG> : InScalar<ULONG> {};

// [out] LONG*, ULONG*.
template <class T>
struct OutScalar {
    static constexpr bool is_out = true;
    struct Slot {
        T value{};
        T* arg() { return &value; }
    };
    static bool present(T* out) { return out != nullptr; }
    static void clear(T* out) { *out = T{}; }
    static HRESULT send_out(Writer& writer, Slot& slot, IRpcChannelBuffer*) {
        writer.value(slot.value);
        return S_OK;
    }
    static HRESULT receive_out(Reader& reader, T* out) {
        return reader.value(*out) ? S_OK : RPC_E_INVALID_DATA;
    }
    static void discard(T* out) { clear(out); }
};
template <>
struct ArgCodec<LONG*> : OutScalar<LONG> {};
template <>
struct ArgCodec<ULONG*> : OutScalar<ULONG> {};

// [out] BSTR*.
template <>
struct ArgCodec<BSTR*> {
    static constexpr bool is_out = true;
    struct Slot {
        platform::UniqueBstr value;
        BSTR* arg() { return value.Put(); }
    };
    static bool present(BSTR* out) { return out != nullptr; }
    static void clear(BSTR* out) { *out = nullptr; }
    static HRESULT send_out(Writer& writer, Slot& slot, IRpcChannelBuffer*) {
        write_bstr(writer, slot.value.Get());
        return S_OK;
    }
    static HRESULT receive_out(Reader& reader, BSTR* out) { return read_bstr(reader, *out); }
    static void discard(BSTR* out) { platform::UniqueBstr(std::exchange(*out, nullptr)).Reset(); }
};

// [in] VARIANT, by value: the callee neither keeps nor frees it.
template <>
struct ArgCodec<VARIANT> {
    static constexpr bool is_out = false;
    struct Slot {
        platform::UniqueVariant value;
        VARIANT arg() { return value.Get(); }
    };
    static bool present(const VARIANT&) { return true; }
    static void clear(const VARIANT&) {}
    static HRESULT send(Writer& writer, const VARIANT& value, IRpcChannelBuffer* channel) {
        return write_variant(writer, value, channel);
    }
    static HRESULT receive(Reader& reader, Slot& slot) {
        return read_variant(reader, *slot.value.Address());
    }
};

// [in] I*: a marshalled interface pointer of I (null allowed).
template <class I>
requires std::is_base_of_v<IUnknown, I>
struct ArgCodec<I*> {
    static constexpr bool is_out = false;
    struct Slot {
        platform::ComPtr<I> value;
        I* arg() { return value.Get(); }
    };
    static bool present(I*) { return true; }
    static void clear(I*) {}
    static HRESULT send(Writer& writer, I* value, IRpcChannelBuffer* channel) {
        return write_interface(writer, uuidof<I>(), value, channel);
    }
    static HRESULT receive(Reader& reader, Slot& slot) {
        return read_interface(reader, uuidof<I>(), slot.value.PutVoid());
    }
};

// [out] I**: the caller receives a reference.
template <class I>
requires std::is_base_of_v<IUnknown, I>
struct ArgCodec<I**> {
    static constexpr bool is_out = true;
    struct Slot {
        platform::ComPtr<I> value;
        I** arg() { return value.Put(); }
    };
    static bool present(I** out) { return out != nullptr; }
    static void clear(I** out) { *out = nullptr; }
    static HRESULT send_out(Writer& writer, Slot& slot, IRpcChannelBuffer* channel) {
        return write_interface(writer, uuidof<I>(), slot.value.Get(), channel);
    }
    static HRESULT receive_out(Reader& reader, I** out) {
        return read_interface(reader, uuidof<I>(), reinterpret_cast<void**>(out));
    }
    static void discard(I** out) {
        platform::ComPtr<I>::Adopt(std::exchange(*out, nullptr)).Reset();
    }
};

// What a proxy's method does with the channel: one request, one reply.
class ProxyCall {
public:
    ProxyCall(IRpcChannelBuffer* channel, REFIID riid, ULONG slot)
        : channel_(channel), iid_(riid), slot_(slot) {}
    ProxyCall(const ProxyCall&) = delete;
    ProxyCall& operator=(const ProxyCall&) = delete;
    ~ProxyCall() {
        if (allocated_) {
            channel_->FreeBuffer(&message_);
        }
    }

    // Sends the request and waits for the reply; on success reply() reads it.
    HRESULT send_receive(const Writer& request) {
        if (!channel_) {
            return CO_E_OBJNOTCONNECTED;
        }
        message_.cbBuffer = static_cast<ULONG>(request.data().size());
        message_.iMethod = slot_;
        if (HRESULT result = channel_->GetBuffer(&message_, iid_); FAILED(result)) {
            return result;
        }
        allocated_ = true;
        if (!request.data().empty()) {
            std::memcpy(message_.Buffer, request.data().data(), request.data().size());
        }
        ULONG status = 0;
        return channel_->SendReceive(&message_, &status);
    }
    Reader reply() const { return Reader(message_.Buffer, message_.cbBuffer); }

private:
    IRpcChannelBuffer* channel_;
    const IID& iid_;
    ULONG slot_;
    RPCOLEMESSAGE message_{};
    bool allocated_ = false; // even an empty request has a buffer to give back
};

// The reply a stub writes: the method's result, then (on success) its [out] arguments.
template <class I, class... Args>
HRESULT call_through_stub(I* object, HRESULT (STDMETHODCALLTYPE I::*method)(Args...),
                          Reader& request, Writer& reply, IRpcChannelBuffer* channel) {
    std::tuple<typename ArgCodec<Args>::Slot...> slots;
    HRESULT decoded = S_OK;
    std::apply(
        [&](auto&... slot) {
            [[maybe_unused]] auto receive_one = [&]<class Arg>(std::type_identity<Arg>,
                                                               auto& each) {
                if constexpr (!ArgCodec<Arg>::is_out) {
                    if (SUCCEEDED(decoded)) {
                        decoded = ArgCodec<Arg>::receive(request, each);
                    }
                }
            };
            (receive_one(std::type_identity<Args>{}, slot), ...);
        },
        slots);
    if (FAILED(decoded) || !request.at_end()) {
        return RPC_E_INVALID_DATA;
    }
    const HRESULT result =
        std::apply([&](auto&... slot) { return (object->*method)(slot.arg()...); }, slots);
    reply.value(result);
    if (FAILED(result)) {
        return S_OK;
    }
    HRESULT encoded = S_OK;
    std::apply(
        [&](auto&... slot) {
            [[maybe_unused]] auto send_one = [&]<class Arg>(std::type_identity<Arg>, auto& each) {
                if constexpr (ArgCodec<Arg>::is_out) {
                    if (SUCCEEDED(encoded)) {
                        encoded = ArgCodec<Arg>::send_out(reply, each, channel);
                    }
                }
            };
            (send_one(std::type_identity<Args>{}, slot), ...);
        },
        slots);
    if (FAILED(encoded)) {
        // References already marshalled into the abandoned reply belong to the
        // connection, which gives them back when it closes.
        reply.clear();
        reply.value(encoded);
    }
    return S_OK;
}

// The proxy side of one method: null [out] pointers are refused as in process, [out]
// arguments are null (or zero) whenever the call fails.
template <class... Args>
HRESULT call_through_proxy(IRpcChannelBuffer* channel, REFIID riid, ULONG slot, Args... args) {
    if (!(ArgCodec<Args>::present(args) && ...)) {
        return E_POINTER;
    }
    (ArgCodec<Args>::clear(args), ...);
    Writer request;
    return platform::ResultOrOutOfMemory([&]() -> HRESULT {
        HRESULT result = S_OK;
        [[maybe_unused]] auto send_one = [&]<class Arg>(Arg arg) {
            if constexpr (!ArgCodec<Arg>::is_out) {
                if (SUCCEEDED(result)) {
                    result = ArgCodec<Arg>::send(request, arg, channel);
                }
            }
        };
        (send_one(args), ...);
        if (FAILED(result)) {
            return result;
        }
        ProxyCall call(channel, riid, slot);
        if (result = call.send_receive(request); FAILED(result)) {
            return result;
        }
        Reader reply = call.reply();
        HRESULT answered = S_OK;
        if (!reply.value(answered)) {
            return RPC_E_INVALID_DATA;
        }
        if (FAILED(answered)) {
            return answered;
        }
        HRESULT decoded = S_OK;
        [[maybe_unused]] auto receive_one = [&]<class Arg>(Arg arg) {
            if constexpr (ArgCodec<Arg>::is_out) {
                if (SUCCEEDED(decoded)) {
                    decoded = ArgCodec<Arg>::receive_out(reply, arg);
                }
            }
        };
        (receive_one(args), ...);
        if (FAILED(decoded) || !reply.at_end()) {
            [[maybe_unused]] auto discard_one = [&]<class Arg>(Arg arg) {
                if constexpr (ArgCodec<Arg>::is_out) {
                    ArgCodec<Arg>::discard(arg);
                }
            };
            (discard_one(args), ...);
            return RPC_E_INVALID_DATA;
        }
        return answered;
    });
}

} // namespace knobset::rpc

namespace knobset::rpc {

// One method: the interface it belongs to, its proxy entry and its stub entry.
template <auto Method>
struct MethodTraits;

template <class I, class... Args, HRESULT (STDMETHODCALLTYPE I::*Method)(Args...)>
struct MethodTraits<Method> {
    using Interface = I;

    template <class Face>
    static HRESULT STDMETHODCALLTYPE proxy(Face* face, Args... args) {
        return call_through_proxy(face->owner->channel(), uuidof<I>(),
                                  static_cast<ULONG>(slot_of(Method)), args...);
    }
    static HRESULT stub(I* object, Reader& request, Writer& reply, IRpcChannelBuffer* channel) {
        return call_through_stub(object, Method, request, reply, channel);
    }
};

// Entries by vtable slot, each filled by the member pointer that names that slot. It is
// complete when the interface has exactly Slots slots and each past IUnknown's is filled.
template <class Entry, std::size_t Slots>
struct SlotTable {
    std::array<Entry, Slots> entries{};
    bool complete = true;

    explicit SlotTable(std::size_t interfaceSlots) : complete(interfaceSlots == Slots) {}

    void place(std::size_t slot, Entry entry) {
        if (slot < 3 || slot >= Slots || entries[slot] != nullptr) {
            complete = false;
            return;
        }
        entries[slot] = entry;
    }
};

template <class I, auto... Methods>
class InterfaceProxy final : public platform::RefCounted<IRpcProxyBuffer> {
    using Function = void (*)();

public:
    static constexpr std::size_t slots = 3 + sizeof...(Methods);

    // The interface face, as the aggregating proxy manager hands it out.
    struct Face {
        const Function* vtable;
        InterfaceProxy* owner;
    };

    static HRESULT create(IUnknown* outer, IPSFactoryBuffer* factory, IRpcProxyBuffer** proxy,
                          void** object) {
        if (!proxy || !object) {
            return E_POINTER;
        }
        *proxy = nullptr;
        *object = nullptr;
        if (!outer) {
            return E_INVALIDARG;
        }
        const Function* functions = vtable();
        if (!functions) {
            return E_UNEXPECTED;
        }
        auto* created = new (std::nothrow) InterfaceProxy(outer, factory, functions);
        if (!created) {
            return E_OUTOFMEMORY;
        }
        *proxy = created;
        outer->AddRef();
        *object = &created->face_;
        return S_OK;
    }

    static bool complete() { return vtable() != nullptr; }

    IRpcChannelBuffer* channel() const {
        return connected_.load(std::memory_order_acquire) ? channel_.Get() : nullptr;
    }

    // The channel is set once; a disconnected proxy fails its calls.
    HRESULT STDMETHODCALLTYPE Connect(IRpcChannelBuffer* channel) override {
        if (!channel) {
            return E_INVALIDARG;
        }
        if (channel_) {
            return E_UNEXPECTED;
        }
        channel_ = platform::ComPtr<IRpcChannelBuffer>(channel);
        connected_.store(true, std::memory_order_release);
        return S_OK;
    }
    void STDMETHODCALLTYPE Disconnect() override {
        connected_.store(false, std::memory_order_release);
    }

private:
    InterfaceProxy(IUnknown* outer, IPSFactoryBuffer* factory, const Function* functions)
        : face_{functions, this}, outer_(outer), factory_(factory) {}
    ~InterfaceProxy() override = default;

    static HRESULT STDMETHODCALLTYPE query(Face* face, REFIID riid, void** object) {
        return face->owner->outer_->QueryInterface(riid, object);
    }
    static ULONG STDMETHODCALLTYPE add_ref(Face* face) { return face->owner->outer_->AddRef(); }
    static ULONG STDMETHODCALLTYPE release(Face* face) { return face->owner->outer_->Release(); }

    // Laid out as the Itanium C++ ABI lays out a vtable (offset to the whole object, type
    // information, then the slots), so that the face is an object of dynamic type I to
    // whatever inspects it (typeid, dynamic_cast, sanitizers).
    struct Vtable {
        std::ptrdiff_t offsetToTop;
        const std::type_info* type;
        SlotTable<Function, slots> table;
    };

    static const Function* vtable() {
        static const Vtable built = [] {
            Vtable made{0, &typeid(I), SlotTable<Function, slots>(slot_count<I>())};
            auto& table = made.table;
            table.entries[0] = reinterpret_cast<Function>(&query);
            table.entries[1] = reinterpret_cast<Function>(&add_ref);
            table.entries[2] = reinterpret_cast<Function>(&release);
            (table.place(slot_of(Methods),
                         reinterpret_cast<Function>(&MethodTraits<Methods>::template proxy<Face>)),
             ...);
            return made;
        }();
        static_assert(offsetof(Vtable, table) == 2 * sizeof(void*));
        return built.table.complete ? built.table.entries.data() : nullptr;
    }

    Face face_;
    IUnknown* outer_; // the proxy manager, which owns this proxy
    // Declared before the channel, so that the code of the proxy stays loaded until the
    // channel is let go.
    platform::ComPtr<IPSFactoryBuffer> factory_;
    platform::ComPtr<IRpcChannelBuffer> channel_;
    std::atomic<bool> connected_{false};
};

template <class I, auto... Methods>
class InterfaceStub final : public platform::RefCounted<IRpcStubBuffer> {
    using Invoker = HRESULT (*)(I*, Reader&, Writer&, IRpcChannelBuffer*);

public:
    static constexpr std::size_t slots = 3 + sizeof...(Methods);

    static HRESULT create(IUnknown* server, IPSFactoryBuffer* factory, IRpcStubBuffer** stub) {
        if (!stub) {
            return E_POINTER;
        }
        *stub = nullptr;
        if (!dispatch()) {
            return E_UNEXPECTED;
        }
        auto* created = new (std::nothrow) InterfaceStub(factory);
        if (!created) {
            return E_OUTOFMEMORY;
        }
        if (server) {
            if (HRESULT result = created->Connect(server); FAILED(result)) {
                created->Release();
                return result;
            }
        }
        *stub = created;
        return S_OK;
    }

    static bool complete() { return dispatch() != nullptr; }

    // Connected once, to the object the stub calls for its whole life.
    HRESULT STDMETHODCALLTYPE Connect(IUnknown* server) override {
        if (!server) {
            return E_INVALIDARG;
        }
        if (server_) {
            return E_UNEXPECTED;
        }
        return server->QueryInterface(uuidof<I>(), server_.PutVoid());
    }
    void STDMETHODCALLTYPE Disconnect() override {
        connected_.store(false, std::memory_order_release);
    }

    HRESULT STDMETHODCALLTYPE Invoke(RPCOLEMESSAGE* message, IRpcChannelBuffer* channel) override {
        if (!message || !channel) {
            return E_INVALIDARG;
        }
        if (!server_ || !connected_.load(std::memory_order_acquire)) {
            return CO_E_OBJNOTCONNECTED;
        }
        const Invoker* table = dispatch();
        if (message->iMethod < 3 || message->iMethod >= slots) {
            return RPC_E_INVALIDMETHOD;
        }
        Reader request(message->Buffer, message->cbBuffer);
        Writer reply;
        if (HRESULT result = platform::ResultOrOutOfMemory(
                [&] { return table[message->iMethod](server_.Get(), request, reply, channel); });
            FAILED(result)) {
            return result;
        }
        message->cbBuffer = static_cast<ULONG>(reply.data().size());
        if (HRESULT result = channel->GetBuffer(message, uuidof<I>()); FAILED(result)) {
            return result;
        }
        std::memcpy(message->Buffer, reply.data().data(), reply.data().size());
        return S_OK;
    }

    IRpcStubBuffer* STDMETHODCALLTYPE IsIIDSupported(REFIID riid) override {
        if (riid != uuidof<I>()) {
            return nullptr;
        }
        AddRef();
        return this;
    }
    ULONG STDMETHODCALLTYPE CountRefs() override { return 0; }
    HRESULT STDMETHODCALLTYPE DebugServerQueryInterface(void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = server_.Get();
        return server_ ? S_OK : E_UNEXPECTED;
    }
    void STDMETHODCALLTYPE DebugServerRelease(void*) override {}

private:
    explicit InterfaceStub(IPSFactoryBuffer* factory) : factory_(factory) {}
    ~InterfaceStub() override = default;

    static const Invoker* dispatch() {
        static const SlotTable<Invoker, slots> table = [] {
            SlotTable<Invoker, slots> built(slot_count<I>());
            (built.place(slot_of(Methods), &MethodTraits<Methods>::stub), ...);
            return built;
        }();
        return table.complete ? table.entries.data() : nullptr;
    }

    // Declared before the object, so that the code of the stub stays loaded until the
    // object is let go.
    platform::ComPtr<IPSFactoryBuffer> factory_;
    platform::ComPtr<I> server_;
    std::atomic<bool> connected_{true};
};

// One interface's proxy and stub, from the interface and its methods in any order.
template <class I, auto... Methods>
struct InterfaceMarshalling {
    static_assert((std::is_same_v<typename MethodTraits<Methods>::Interface, I> && ...),
                  "every method must be declared by the interface itself");

    static constexpr ULONG method_count = 3 + sizeof...(Methods);
    static constexpr ProxyStubMarshaller marshaller{&InterfaceProxy<I, Methods...>::create,
                                                    &InterfaceStub<I, Methods...>::create};

    // Every slot past IUnknown's holds exactly one of the methods.
    static bool complete() {
        return InterfaceProxy<I, Methods...>::complete() &&
               InterfaceStub<I, Methods...>::complete();
    }
};

} // namespace knobset::rpc
