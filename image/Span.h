// A view of contiguous elements that carries its size, so that a buffer and
// its length never travel apart.
#pragma once

#include <cstddef>
#include <vector>

namespace d88 {

template <typename T>
class Span {
public:
    constexpr Span() = default;
    constexpr Span(T* data, std::size_t size) : data_(data), size_(size) {}
    template <typename U, std::size_t N>
    constexpr Span(U (&array)[N]) : data_(array), size_(N) {}
    template <typename U>
    Span(std::vector<U>& vector) : data_(vector.data()), size_(vector.size()) {}
    template <typename U>
    Span(const std::vector<U>& vector) : data_(vector.data()), size_(vector.size()) {}

    constexpr T* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr T* begin() const { return data_; }
    constexpr T* end() const { return data_ + size_; }
    constexpr T& operator[](std::size_t i) const { return data_[i]; }

    // The elements from offset on, at most count of them; empty past the end.
    constexpr Span subspan(std::size_t offset, std::size_t count = static_cast<std::size_t>(-1)) const {
        if (offset > size_) return {};
        const std::size_t rest = size_ - offset;
        return {data_ + offset, count < rest ? count : rest};
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

using ByteSpan = Span<unsigned char>;
using ConstByteSpan = Span<const unsigned char>;

}  // namespace d88
