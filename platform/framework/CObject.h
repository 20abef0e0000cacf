#pragma once
// The root of the framework's object classes; hint objects of view updates derive from it.

class CObject {
public:
    virtual ~CObject() = default;
};
