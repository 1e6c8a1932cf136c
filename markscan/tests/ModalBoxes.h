#pragma once
// The boxes the library shows while a call runs, answered as a person would with OK.
#include <string>
#include <vector>

#include "platform/ui/ModalService.h"

// The texts of the boxes shown while `run` runs, each answered with OK.
template <typename Run>
std::vector<std::wstring> Boxes(Run run)
{
    std::vector<std::wstring> texts;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        texts.push_back(r.text);
        return IDOK;
    });
    run();
    return texts;
}
