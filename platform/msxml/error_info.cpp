#include "error_info.h"

#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"

#include <string>

namespace knobset::msxml {

HRESULT report(HRESULT failure, REFIID iid, std::u16string_view description) {
    return platform::IfOutOfMemory(
        [&] {
            platform::ComPtr<ICreateErrorInfo> creator;
            if (FAILED(CreateErrorInfo(creator.Put()))) {
                return failure;
            }
            std::u16string text(description);
            creator->SetGUID(iid);
            creator->SetSource(const_cast<LPOLESTR>(OLESTR("msxml3.dll")));
            creator->SetDescription(text.data());
            platform::ComPtr<IErrorInfo> info;
            if (SUCCEEDED(creator.As(info))) {
                SetErrorInfo(0, info.Get());
            }
            return failure;
        },
        [&]() noexcept { return failure; });
}

} // namespace knobset::msxml
