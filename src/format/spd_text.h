#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace padwright {

// Copies n <= 16 bytes with a few fixed-size (inlined) moves that stay within both runs, where a
// library call would cost more than the copy: the pieces of a card file are mostly this short.
inline void copyShort(char* dst, const char* src, std::size_t n) noexcept {
    if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n > 0) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// An immutable UTF-8 text of 16 bytes: up to 15 bytes are held inline (element names, numbers and
// indentation all fit), longer texts live in one shared, reference-counted heap block, so a copy
// never allocates.
class SpdText {
public:
    SpdText() noexcept { clearInline(); }
    SpdText(std::string_view s) { assignFresh(s); }
    SpdText(const char* s) : SpdText(std::string_view(s)) {}
    SpdText(const std::string& s) : SpdText(std::string_view(s)) {}

    SpdText(const SpdText& other) noexcept {
        std::memcpy(raw_, other.raw_, sizeof raw_);
        if (isHeap())
            heap()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SpdText(SpdText&& other) noexcept {
        std::memcpy(raw_, other.raw_, sizeof raw_);
        other.clearInline();
    }
    SpdText& operator=(const SpdText& other) noexcept {
        if (this != &other) {
            SpdText copy(other);
            swap(copy);
        }
        return *this;
    }
    SpdText& operator=(SpdText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(raw_, other.raw_, sizeof raw_);
            other.clearInline();
        }
        return *this;
    }
    ~SpdText() { release(); }

    // A text of at most 15 bytes at p, where 16 bytes can be read: two word loads, masked,
    // instead of a copy that branches on the length.
    static SpdText fromPadded(const char* p, std::size_t n) noexcept {
        std::uint64_t lo;
        std::uint64_t hi;
        std::memcpy(&lo, p, sizeof lo);
        std::memcpy(&hi, p + 8, sizeof hi);
        const std::uint64_t ones = ~std::uint64_t{0};
        lo &= n >= 8 ? ones : (std::uint64_t{1} << (8 * (n & 7))) - 1;
        hi &= n >= 8 ? (std::uint64_t{1} << (8 * (n & 7))) - 1 : 0;
        hi |= std::uint64_t{n} << (8 * (kTagByte - 8)); // the length, in the tag byte
        SpdText text;
        std::memcpy(text.raw_, &lo, sizeof lo);
        std::memcpy(text.raw_ + 8, &hi, sizeof hi);
        return text;
    }

    std::string_view view() const noexcept {
        if (isHeap())
            return {heap()->data(), heap()->size};
        return {raw_, static_cast<std::size_t>(static_cast<unsigned char>(raw_[kTagByte]))};
    }
    operator std::string_view() const noexcept { return view(); }
    bool empty() const noexcept { return view().empty(); }
    std::size_t size() const noexcept { return view().size(); }

    void swap(SpdText& other) noexcept {
        char tmp[sizeof raw_];
        std::memcpy(tmp, raw_, sizeof raw_);
        std::memcpy(raw_, other.raw_, sizeof raw_);
        std::memcpy(other.raw_, tmp, sizeof raw_);
    }

    // Replaces the text in place. The new text is copied before the old one goes, since it may
    // be a view of it.
    void assign(std::string_view s) {
        SpdText fresh(s);
        swap(fresh);
    }

    friend bool operator==(const SpdText& a, std::string_view b) noexcept { return a.view() == b; }

private:
    struct Heap {
        std::atomic<std::uint32_t> refs;
        std::size_t size;
        char* data() noexcept { return reinterpret_cast<char*>(this + 1); }
    };
    static constexpr std::size_t kInline = 15;
    static constexpr std::size_t kTagByte = 15;
    static constexpr unsigned char kHeapTag = 0xFF;

    bool isHeap() const noexcept { return static_cast<unsigned char>(raw_[kTagByte]) == kHeapTag; }
    Heap* heap() const noexcept {
        Heap* h;
        std::memcpy(&h, raw_, sizeof h);
        return h;
    }
    void clearInline() noexcept {
        std::memset(raw_, 0, sizeof raw_);
    }
    void assignFresh(std::string_view s) {
        if (s.size() <= kInline) {
            clearInline();
            copyShort(raw_, s.data(), s.size());
            raw_[kTagByte] = static_cast<char>(s.size());
            return;
        }
        void* mem = ::operator new(sizeof(Heap) + s.size());
        Heap* h = new (mem) Heap{{1}, s.size()};
        std::memcpy(h->data(), s.data(), s.size());
        std::memset(raw_, 0, sizeof raw_);
        std::memcpy(raw_, &h, sizeof h);
        raw_[kTagByte] = static_cast<char>(kHeapTag);
    }
    void release() noexcept {
        if (!isHeap())
            return;
        Heap* h = heap();
        if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            h->~Heap();
            ::operator delete(h);
        }
        clearInline();
    }

    alignas(8) char raw_[16];
};

static_assert(sizeof(SpdText) == 16);
static_assert(std::endian::native == std::endian::little, "fromPadded puts the length in the last byte");

} // namespace padwright
