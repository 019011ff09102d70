// The class object of a server class: IClassFactory over the class's instance creator.
#pragma once

#include "comclass/creator.h"
#include "comclass/implements.h"
#include "comclass/object_root.h"

namespace comclass {

class ClassFactory : public ObjectRoot, public Implements<IClassFactory> {
public:
    explicit ClassFactory(InstanceCreatorFunction creator) noexcept : m_creator(creator) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    InstanceCreatorFunction m_creator;
};

// A cached class object over creator; *classObject receives the cache's reference.
HRESULT CreateClassObject(InstanceCreatorFunction creator, IUnknown** classObject) noexcept;

} // namespace comclass
