#pragma once
// Mix-in base of the kit's skinned classes.
class CSkinCommon {
public:
    virtual ~CSkinCommon() = default;
};
