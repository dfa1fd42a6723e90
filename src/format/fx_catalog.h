#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace padwright {

// One parameter of a kit-effect type.
struct FXParamDef {
    // The value itself, shown with the unit.
    struct Range {
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        std::string unit;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // The 0-based index of the chosen option.
    struct Options {
        std::vector<std::string> labels;
        friend bool operator==(const Options&, const Options&) = default;
    };
    // The device's raw value; the caption says what the raw range stands for.
    struct Raw {
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        std::string caption;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    using Kind = std::variant<Range, Options, Raw>;

    std::string name;
    Kind kind;
};

// One kit-effect type; its position in the catalogue is the number stored in Fx1Type / Fx2Type.
struct FXTypeDef {
    std::string name;
    std::vector<FXParamDef> params;

    // The device's 21 types, built once on first use.
    static const std::vector<FXTypeDef>& catalog();
};

} // namespace padwright
