#pragma once
// Resumable raw DEFLATE decoder (RFC 1951): the caller feeds the compressed
// stream in pieces of any size and reads what each piece produced from the
// decoder's output buffer. The whole state, the 32 KB window included, is
// kept between pieces. One thread at a time.
#include <cstddef>
#include <cstdint>

// One single-level Huffman lookup table: 2^L entries indexed by the next L
// input bits (least significant first), L the longest code length.
struct XInflateTable {
    struct Entry {
        int16_t symbol;  // -1 where no code lies
        uint8_t length;  // 0 where no code lies
    };
    Entry* entries = nullptr;
    int minLength = 0;
    int maxLength = 0;
    uint32_t mask = 0;
    uint32_t count = 0;
};

class XInflate {
public:
    // Inflate's answers.
    enum Result : int {
        kOk = 0,
        kNotInitialised = 1,  // Reset was never called or could not get the window
        kBadBlockType = 2,
        kBadStoredLength = 3,
        kNoMemory = 4,
        kBadDistance = 5,     // distance code 30/31 or bits that are none, or a distance before the stream's start
        kBadSymbol = 6,       // literal/length symbol 286 or 287, or bits that are no literal/length code
        kFinished = 7,        // called again after the final block
        kBadCodeLengths = 9,  // a code that is not a prefix code, a repeat with nothing to repeat or past the
                              // last length, or no end-of-block code
        kBadHeader = 10,      // HLIT above 286 or HDIST above 30
        kNoCapacity = 12,
    };
    static constexpr size_t kInitialCapacity = 0x40000;
    static constexpr uint32_t kWindowSize = 32768;

    // The allocator behind the window, the tables and the output buffer
    // (realloc semantics: realloc(nullptr, n) allocates; its blocks are freed
    // with free()). std::realloc unless the decoder is made with another.
    using Realloc = void* (*)(void*, size_t);

    explicit XInflate(Realloc allocator = nullptr);
    ~XInflate() { Free(); }
    XInflate(const XInflate&) = delete;
    XInflate& operator=(const XInflate&) = delete;

    // Everything zeroed, output capacity preset to 256 KB; the allocator
    // stays.
    void Init();
    // Starts a new stream. Keeps the fixed tables and the output buffer;
    // allocates the window once. False (and Inflate answers 1) when the window
    // cannot be had.
    bool Reset();
    // Decodes one piece. The bytes this call produced start at Output().
    int Inflate(const uint8_t* input, size_t length);
    void Free();

    const uint8_t* Output() const { return out_; }
    size_t OutputSize() const { return outCount_; }
    bool IsFinished() const { return finished_; }

private:
    int Run(const uint8_t* input, size_t length);
    // Builds the lookup table of a complete prefix code; with `oneBitCode`
    // also of no code at all and of a single code of one bit, whose missing
    // codes are then answered as invalid when they are read.
    bool BuildTable(const uint8_t* lengths, int count, XInflateTable& table, bool oneBitCode = false);
    bool Reserve(size_t more);
    void CommitWindow();
    bool CopyMatch(uint32_t length, uint32_t distance);

    Realloc realloc_ = nullptr;
    int state_ = 0;
    XInflateTable fixedLit_, fixedDist_;
    XInflateTable dynLit_, dynDist_, codeLen_;
    const XInflateTable* lit_ = nullptr;
    const XInflateTable* dist_ = nullptr;
    uint32_t pendingLength_ = 0;
    int pendingExtra_ = 0;
    int pendingDistCode_ = 0;
    uint8_t* out_ = nullptr;
    size_t outCapacity_ = 0;
    size_t outCount_ = 0;
    uint32_t storedLeft_ = 0;
    bool final_ = false;
    bool finished_ = false;
    int hlit_ = 0, hdist_ = 0, hclen_ = 0;
    uint8_t lengths_[318] = {};
    int lengthIndex_ = 0;
    int repeatExtra_ = 0, repeatBase_ = 0, repeatValue_ = 0;
    bool initialised_ = false;
    uint64_t bits_ = 0;
    int bitCount_ = 0;
    uint8_t* window_ = nullptr;
    uint32_t windowPos_ = 0;
    uint64_t streamTotal_ = 0;  // bytes of this stream before the current call
};
