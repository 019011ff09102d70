// The model's own methods failing as a host would see them: each case calls one method
// of a real model object and says what it returns and which record it leaves in the log.
#pragma once

#include "boundary_cases.h"

#include "comclass/com_module.h"
#include "comclass/dll_module.h"
#include "comclass/module_services.h"

#include <optional>

namespace boundary_test {

// The module the model's objects count themselves in, for a program that is no server.
class ModelModule {
public:
    ModelModule() : com_({}), module_(services_, com_) {}

private:
    comclass::ModuleServices services_;
    comclass::ComModule com_;
    comclass::DllModule module_;
};

struct ModelCase {
    std::string name;
    // Makes its objects and calls the method; runs only where a ModelModule exists.
    std::function<HRESULT()> call;
    HRESULT result;
    // The whole record after its header, suffix included; none when nothing is traced.
    std::optional<WideString> record;
    knobset::platform::ComPtr<IErrorInfo> handedOver;
};

std::vector<ModelCase> ModelCases();

} // namespace boundary_test
