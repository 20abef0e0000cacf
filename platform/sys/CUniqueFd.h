#pragma once
// Owns one file descriptor and closes it when it goes.

#include <utility>

class CUniqueFd {
public:
    CUniqueFd() noexcept = default;
    explicit CUniqueFd(int fd) noexcept : m_fd(fd) {}
    ~CUniqueFd() { Reset(); }

    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    int Get() const noexcept { return m_fd; }
    bool IsValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without closing.
    int Release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the owned descriptor (if any) and takes the new one.
    void Reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};
