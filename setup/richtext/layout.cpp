// Layout: breaks marked-up text into lines that fit the view's width.
#include <string>

#include "setup/richtext/markup.h"
#include "setup/richtext/scroll_text.h"

namespace {

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A paragraph taken word by word from the front; a word put back is read
// again (as it then reads) by the next Next.
class AWords {
 public:
  explicit AWords(std::string text) : text_(std::move(text)) {}
  bool Empty() const { return at_ >= text_.size(); }
  // Everything up to and including the next blank; with no blank left, an
  // empty word, and the rest is dropped.
  std::string Next() {
    const std::size_t blank = text_.find(' ', at_);
    if (blank == std::string::npos) {
      at_ = text_.size();
      return std::string();
    }
    std::string word = text_.substr(at_, blank + 1 - at_);
    at_ = blank + 1;
    return word;
  }
  void PutBack(const std::string& word) {
    if (at_ >= word.size() && text_.compare(at_ - word.size(), word.size(), word) == 0) {
      at_ -= word.size();
    } else {
      text_.replace(0, at_, word);
      at_ = 0;
    }
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

// The state of one layout pass.
class ARichTextLayout {
 public:
  ARichTextLayout(AScrollText& view, int mode) : view_(view), mode_(mode), width_(view.width) {}

  void Paragraph(std::string text) {
    lineHeight_ = 0;
    placement_ = Up;
    pictureShorter_ = false;
    indent_ = 0;
    firstLine_ = true;
    const std::size_t first = view_.lines.size();
    AWords paragraph(std::move(text));
    while (!paragraph.Empty()) Line(paragraph);
    if (view_.lines.size() > first) view_.lines.back().lastInParagraph = true;
  }

 private:
  bool NoWrap() const { return mode_ == LeftNoWrap || mode_ == RightNoWrap; }
  int LetterHeight() {
    int w, h;
    view_.Measure("W", view_.baseStyle, &w, &h);
    return h;
  }
  AScrollString Record(const std::string& text, int width) {
    AScrollString s;
    s.text = TrimTrailingBlanks(text);
    s.width = width;
    s.height = lineHeight_ == 0 ? LetterHeight() : lineHeight_;
    s.align = mode_;
    s.placement = placement_;
    s.pictureShorter = pictureShorter_;
    s.indent = leadingPicture_ ? 0 : indent_;
    s.startsParagraph = firstLine_;
    return s;
  }
  void Close() {
    view_.lines.push_back(Record(text_, penX_));
    firstLine_ = false;
    lineHeight_ = LetterHeight();
  }

  // One line. Its first word or picture is always taken, even where it does
  // not fit (after a leading picture's indent, say): a line that put it back
  // would leave the paragraph as it was, for ever.
  void Line(AWords& paragraph) {
    text_.clear();
    // A leading picture as wide as the view would leave no room on the
    // following lines: its indent is then dropped.
    if (!NoWrap() && indent_ >= width_) indent_ = 0;
    penX_ = indent_;
    leadingPicture_ = false;
    bool placed = false;  // a word or picture takes room on the line
    while (!paragraph.Empty() && (NoWrap() || penX_ < width_)) {
      std::string word = paragraph.Next();
      const bool tag = ApplyTags(word);
      int w = 0, h = 0;
      if (word == "\t ") {
        view_.Measure(" ", view_.baseStyle, &w, &h);
        w *= 5;
      } else {
        view_.Measure(word, view_.baseStyle, &w, &h);
      }
      int placement = Up;
      const int prefix = markup::PicturePrefix(word, "~pic_center_", &placement);
      if (prefix) {
        const std::string name = word.size() > static_cast<std::size_t>(prefix)
                                     ? word.substr(prefix, word.size() - prefix - 1)
                                     : std::string();
        auto found = view_.pictures.find(name);
        if (found == view_.pictures.end()) {
          word = " NO_SUCH_PICTURE ";
          view_.Measure(word, view_.baseStyle, &w, &h);
        } else {
          const int pw = found->second->Width(), ph = found->second->Height();
          if (penX_ + pw > width_ && pw <= width_ && placed) {
            paragraph.PutBack(word);
            Close();
            return;
          }
          placed = true;
          int height = ph;
          if (ph < lineHeight_) pictureShorter_ = true;
          if (penX_ == 0) {
            penX_ = 5;
            indent_ = pw + 5;
            leadingPicture_ = true;
            height = lineHeight_;
          }
          penX_ += pw;
          placement_ = placement;
          if (height > lineHeight_) lineHeight_ = height;
          text_ += word;
          continue;
        }
      }
      if (h > lineHeight_) lineHeight_ = h;
      if (!tag && !NoWrap() && penX_ + w > width_ && (placed || w > width_)) {
        if (w <= width_) {
          paragraph.PutBack(word);
          break;
        }
        // A word wider than the view gets a line of its own.
        if (!text_.empty()) view_.lines.push_back(Record(text_, penX_));
        view_.lines.push_back(Record(word, w));
        firstLine_ = false;
        lineHeight_ = LetterHeight();
        text_.clear();
        penX_ = indent_;
        leadingPicture_ = false;
        placed = false;
        continue;
      }
      if (!tag) {
        penX_ += w;
        placed = true;
      }
      text_ += word;
    }
    Close();
  }

  // Applies the tags in their order; true when the word is a tag word.
  bool ApplyTags(std::string& word) {
    bool tag = false;
    if (word.size() > 1 && word.back() == ' ') {
      const std::string bare = word.substr(0, word.size() - 1);
      if (bare == "~shadow")
        tag = true;
      else
        tag = markup::ApplyStyleFlag(bare, &view_.baseStyle) || tag;
    }
    if (markup::Contains(word, markup::kFontSize)) {
      const std::string rest = word.size() > 11 ? word.substr(11) : std::string();
      if (const int size = markup::FontSizeOf(word)) view_.baseStyle.pointSize = view_.shadowStyle.pointSize = size;
      word = markup::kFontSize + rest;
      tag = true;
    }
    static const struct {
      const char* word;
      int mode;
    } kModes[] = {
        {"~left ", Left}, {"~right ", Right}, {"~center ", Center}, {"~justify ", Justify}, {"~inverse ", -1}};
    for (const auto& m : kModes) {
      if (word == m.word) {
        if (m.mode >= 0) mode_ = m.mode;
        word.clear();
        tag = true;
      }
    }
    for (const bool fromClip : {false, true}) {
      if (markup::Contains(word, fromClip ? markup::kAddClip : markup::kAddJpeg)) {
        view_.Register(word, fromClip);
        word.clear();
        tag = true;
      }
    }
    return tag;
  }

  AScrollText& view_;
  int mode_;
  const int width_;
  // The line being filled: its text so far and the x its next word goes at.
  std::string text_;
  int penX_ = 0;
  // What the next line recorded is given: its height (0 at a paragraph's
  // start: a letter's height), where its pictures sit against the text,
  // whether a picture shorter than the line was set, and whether it starts
  // its paragraph. The placement and the shortness hold for the rest of the
  // paragraph once set.
  int lineHeight_ = 0, placement_ = Up;
  bool pictureShorter_ = false, firstLine_ = true;
  // A paragraph's leading picture indents its lines by indent_, all but the
  // line that holds it (leadingPicture_).
  int indent_ = 0;
  bool leadingPicture_ = false;
};

void AScrollText::Register(const std::string& word, bool fromClip) {
  const std::string rest = word.size() > 10 ? word.substr(10) : std::string();
  const std::size_t underscore = rest.find('_');
  if (underscore == std::string::npos) return;
  const std::string name = rest.substr(0, underscore);
  std::string path = rest.substr(underscore + 1);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (pictures.count(name)) return;
  ownedPictures.push_back(std::make_unique<OBitmap>());
  OBitmap* picture = ownedPictures.back().get();
  bool ok = false;
  if (fromClip) {
    OClip clip;
    clip.Load(path.c_str());
    const OBitmap* first = !clip.subClips.empty() && !clip.subClips[0]->frames.empty() ? clip.subClips[0]->frames[0]
                           : !clip.frames.empty()                                      ? clip.frames[0]
                                                                                       : nullptr;
    ok = first && first->HasPixels() && picture->Share(first);
  } else {
    ok = picture->LoadJpeg(path.c_str());
  }
  if (!ok) picture->Create(10, 10, 0xFF0000);
  pictures[name] = picture;
}

void AScrollText::Layout(const std::string& source, int mode) {
  lines.clear();
  // No room for anything: no line could ever take a word.
  if (width <= 0) return;
  const TextStyle savedBase = baseStyle, savedShadow = shadowStyle;
  const bool savedShadowOn = shadow;
  std::string text;
  for (char c : source + " \n") {
    text.push_back(c);
    if (c == '\t') text.push_back(' ');
  }
  ARichTextLayout layout(*this, mode);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    layout.Paragraph(text.substr(at, newline + 1 - at));
    at = newline + 1;
  }
  baseStyle = savedBase;
  shadowStyle = savedShadow;
  shadow = savedShadowOn;
}
