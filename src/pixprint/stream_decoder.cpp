// A stream decoded as it is fed: what is held between pieces, the page limits, each page handed
// on; the first page of a whole stream.
#include "pixprint/stream_decoder.h"

#include "pixprint/stream_bytes.h"

namespace pixspool::pixprint {

StreamDecoder::StreamDecoder(bool sixel, PageDone page_done)
    : sixel_(sixel), page_done_(std::move(page_done)) {
  held_.reserve(kReadPiece + kMaxCommandBytes);
}

bool StreamDecoder::Refuse(const std::string& why) {
  failure_ = platform::Status::Failure(why);
  return false;
}

platform::Status StreamDecoder::Feed(const uint8_t* bytes, size_t count) {
  if (failure_.Ok()) {
    // What is held is at most a command cut short by the last piece's end.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at_));
    held_offset_ += at_;
    at_ = 0;
    held_.insert(held_.end(), bytes, bytes + count);
    if (Decode(false) && held_.size() - at_ > kMaxCommandBytes)
      Refuse("a command longer than " + std::to_string(kMaxCommandBytes) + " bytes at offset " +
             std::to_string(held_offset_ + at_));
  }
  return failure_;
}

platform::Status StreamDecoder::Finish() {
  if (failure_.Ok() && Decode(true)) {
    if (!begun_)
      Refuse(sixel_ ? "not a Sixel stream: no ESC P q"
                    : "not an Epson stream as pixprint writes it: no ESC @ at offset " +
                          std::to_string(held_offset_ + at_));
    else if (pages_ == 0 || page_prints_)
      EndPage();
  }
  return failure_;
}

bool StreamDecoder::Decode(bool at_end) {
  const bool decoded = sixel_ ? DecodeSixel(at_end) : DecodeEpson(at_end);
  if (decoded && held_offset_ + at_ - page_start_ > kMaxPageStreamBytes)
    return Refuse("a page of the stream is longer than " + std::to_string(kMaxPageStreamBytes) +
                  " bytes, more than the largest page takes");
  return decoded;
}

bool StreamDecoder::EndPage() {
  if (!sixel_ && y216_ >= 3 && !canvas_.Reach(0, (y216_ + 1) / 3 - 1)) return Refuse(kTooLarge);
  if (platform::Status done = page_done_(canvas_); !done.Ok()) {
    failure_ = std::move(done);
    return false;
  }
  ++pages_;
  canvas_.Clear();
  page_prints_ = false;
  x_ = band_y_ = y216_ = 0;
  page_start_ = held_offset_ + at_;
  return true;
}

namespace {

// The first page of the whole stream `bytes` into `page`.
platform::Status DecodeFirstPage(bool sixel, const uint8_t* bytes, size_t count, DotPage& page) {
  bool have_page = false;
  StreamDecoder decoder(sixel, [&](const DotCanvas& canvas) {
    if (!have_page) page = canvas.ToPage();
    have_page = true;
    return platform::Status();
  });
  if (platform::Status fed = decoder.Feed(bytes, count); !fed.Ok()) return fed;
  return decoder.Finish();
}

}  // namespace

platform::Status DecodeSixel(const uint8_t* bytes, size_t count, DotPage& page) {
  return DecodeFirstPage(true, bytes, count, page);
}

platform::Status DecodeEpson(const uint8_t* bytes, size_t count, DotPage& page) {
  return DecodeFirstPage(false, bytes, count, page);
}

}  // namespace pixspool::pixprint
