// Embedded pictures of stored sections as JPEG files beside the pages.
//
// A "\pict" group is read by brace depth: nested groups are skipped, control
// words never reach the hex, "\binN" takes N raw bytes.  A picture that
// cannot be written logs one line and leaves no markup, and the page goes on;
// PictureCounter advances either way so that names stay stable.
#include "model/misc.h"
#include "model/rtfreader.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "templates/htmltemplate.h"
#include "model/picture.h"
#include "templates/jpegencoder.h"

namespace qv {

namespace {

struct TPictData {
  std::string Kind;  // the picture kind's control word ("dibitmap", "jpegblip", ...)
  std::string Bytes;
  int GoalWidth = -1, GoalHeight = -1, Width = -1, Height = -1;  // twips, then the picture's own
};

constexpr std::string_view kPictureKinds[] = {"wmetafile", "dibitmap", "pngblip",    "jpegblip",
                                              "emfblip",   "macpict",  "pmmetafile", "wbitmap"};

// Position just past the brace that closes the group whose inside starts at
// `i`; the end of the text when unclosed.
std::size_t GroupEnd(std::string_view t, std::size_t i) {
  RtfTokenizer tokens(t.substr(i));
  SkipRtfGroup(tokens);
  return i + tokens.Position();
}

// The picture's own words: its kind (the first one named), its sizes and
// its "\binN" data.
void ReadPictWord(const RtfToken& w, RtfTokenizer& tokens, TPictData& pict) {
  if (w.text == "bin") {
    if (w.hasParam && w.param >= 0)
      pict.Bytes += tokens.TakeBinary(static_cast<std::size_t>(w.param)).text;
  } else if (w.text == "picwgoal" || w.text == "pichgoal" || w.text == "picw" || w.text == "pich") {
    if (w.hasParam) {
      int& field = w.text == "picwgoal"   ? pict.GoalWidth
                   : w.text == "pichgoal" ? pict.GoalHeight
                   : w.text == "picw"     ? pict.Width
                                          : pict.Height;
      field = w.param;
    }
  } else if (pict.Kind.empty()) {
    for (std::string_view kind : kPictureKinds)
      if (w.text == kind) pict.Kind = kind;
  }
}

// Reads the inside of a picture group from `i` to its closing brace; returns
// the position past that brace.  The hex digits of its text are its data;
// nested groups, symbols and escaped bytes are none of it.
std::size_t ReadPictGroup(std::string_view t, std::size_t i, TPictData& pict) {
  RtfTokenizer tokens(t.substr(i));
  int high = -1;
  for (RtfToken w = tokens.Next(); w.type != RtfTokenType::End; w = tokens.Next()) {
    if (w.type == RtfTokenType::GroupClose) return i + w.end;
    if (w.type == RtfTokenType::GroupOpen) {
      SkipRtfGroup(tokens);
    } else if (w.type == RtfTokenType::ControlWord) {
      ReadPictWord(w, tokens, pict);
    } else if (w.type == RtfTokenType::Text) {
      for (const char c : w.text) {
        if (!IsAsciiHexDigit(c)) continue;
        const int v = HexDigitValue(c);
        if (high < 0) {
          high = v;
        } else {
          pict.Bytes += static_cast<char>(high * 16 + v);
          high = -1;
        }
      }
    }
  }
  return t.size();
}

// The position just past the first "\pict" word that follows a "\result"
// word in t[from, end), or npos when there is none.
std::size_t ResultPicture(std::string_view t, std::size_t from, std::size_t end) {
  RtfTokenizer tokens(t.substr(from, end - from));
  bool result = false;
  for (RtfToken w = tokens.Next(); w.type != RtfTokenType::End; w = tokens.Next()) {
    if (w.type != RtfTokenType::ControlWord) continue;
    if (w.text == "bin" && w.hasParam && w.param > 0)
      tokens.TakeBinary(static_cast<std::size_t>(w.param));
    else if (w.text == "result")
      result = true;
    else if (result && w.text == "pict")
      return from + w.end;
  }
  return std::string_view::npos;
}

// The decoder's picture kind of a kind's control word; Other for the kinds
// it does not read.
RtfPictureFormat PictureFormat(std::string_view kind) {
  if (kind == "wmetafile") return RtfPictureFormat::Wmf;
  if (kind == "dibitmap") return RtfPictureFormat::Dib;
  if (kind == "pngblip") return RtfPictureFormat::Png;
  if (kind == "jpegblip") return RtfPictureFormat::Jpeg;
  if (kind == "emfblip") return RtfPictureFormat::Emf;
  return kind.empty() ? RtfPictureFormat::None : RtfPictureFormat::Other;
}

}  // namespace

std::string THelpHtmlTemplate::ConvertEmbeddedPicture(TRtfInput& input, bool isObject, bool xml) {
  const std::string& t = input.Text;
  // The brace that ended the control word: "\pict{" opened a nested group,
  // "\pict}" closed the picture's own.
  const char ended = input.Pos > 0 ? t[input.Pos - 1] : ' ';
  TPictData pict;
  if (ended == '}') {
    // An empty group: nothing to read.
  } else if (isObject) {
    // The object's picture is its "\result"; the rest of the object (its own
    // data) is skipped to the object's closing brace.
    const std::size_t end =
        ended == '{' ? GroupEnd(t, GroupEnd(t, input.Pos)) : GroupEnd(t, input.Pos);
    const std::size_t at = ResultPicture(t, input.Pos, end);
    if (at != std::string_view::npos) ReadPictGroup(t, at, pict);
    input.Pos = end;
  } else {
    std::size_t i = input.Pos;
    if (ended == '{') i = GroupEnd(t, i);
    input.Pos = ReadPictGroup(t, i, pict);
  }
  const std::string name = ChangeFileExt(ProjectFileName, std::to_string(PictureCounter) + ".jpg");
  ++PictureCounter;
  // A metafile is stored without its placeable header: the goal size (or
  // the picture's own) gives its box.
  RtfPicture picture;
  picture.format = PictureFormat(pict.Kind);
  picture.goalw = pict.GoalWidth, picture.goalh = pict.GoalHeight;
  picture.picw = pict.Width, picture.pich = pict.Height;
  picture.data = std::move(pict.Bytes);
  return WritePictureFile(pict.Kind, picture, name, xml);
}

std::string THelpHtmlTemplate::ConvertBitmapRef(const std::string& word, bool xml) {
  if (word.size() < 4) return {};
  const char letter = LowerCase(word.substr(3, 1))[0];
  const int placement = letter == 'l' ? 1 : letter == 'r' ? 2 : 0;
  return WriteBitmapFile(Trim(word.size() > 5 ? word.substr(5) : std::string()), placement, xml);
}

std::string THelpHtmlTemplate::WriteBitmapFile(const std::string& path, int placement, bool xml) {
  // RTF doubles the backslashes of a stored name.
  std::string source;
  for (std::size_t i = 0; i < path.size(); ++i) {
    source += path[i];
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
  }
  const std::string sourcePath = AbsolutePath(source);
  if (source.empty() || !FileExists(sourcePath)) {
    TemplateLog(_("Can't find bitmap file:"), path);
    ++ErrorCount;
    return {};
  }
  // Only the file-name part names the JPEG, so "..\\x.bmp" stays in the
  // export folder.
  const std::size_t slash = source.find_last_of("\\/:");
  const std::string name =
      ChangeFileExt(slash == std::string::npos ? source : source.substr(slash + 1), ".jpg");
  std::string error;
  std::string bytes;
  std::string jpeg;
  std::string target;
  const std::string ext = LowerCase(ExtractFileExt(source));
  if (!ReadFileBytes(sourcePath, bytes)) {
    error = "the file could not be read";
  } else if (ext == ".jpg" || ext == ".jpeg") {
    if (bytes.starts_with("\xFF\xD8\xFF"))
      jpeg = bytes;
    else
      error = "no JPEG start marker";
  } else {
    TRgbaImage image;
    bool decoded = false;
    if (ext == ".bmp" || ext == ".dib")
      decoded = DecodeBmpFile(bytes, image, error);
    else if (ext == ".ico")
      decoded = DecodeIconFile(bytes, image, error);
    else if (ext == ".png")
      decoded = DecodePng(bytes, image, error);
    else if (ext == ".wmf") {
      int skipped = 0;
      decoded = PlayMetafile(bytes, image, error, skipped);
      if (skipped > 0)
        TemplateLog(
            _("Picture ") + name + _(": metafile records skipped: ") + std::to_string(skipped), "");
    } else
      error = "unsupported picture file";
    if (decoded) EncodeJpeg(image, jpeg, error);
  }
  if (error.empty() && !ConfineToExportFolder(PageFolder + name, target))
    error = "the file lies outside the export folder";
  // A JPEG that already is the target is left alone.
  std::string sourceNative;
  const bool same =
      error.empty() && ConfineToExportFolder(sourcePath, sourceNative) && sourceNative == target;
  if (error.empty() && !same && !WriteFileBytes(target, jpeg, TWriteSync::Fast))
    error = "the file could not be written";
  if (!error.empty()) {
    TemplateLog(_("ERROR: Picture not written: ") + name + ": " + error + _(" in template "),
                TemplateName);  // counts the error
    return {};
  }
  return "<img src=\"" + name + "\"" +
         (placement == 1   ? " align=left"
          : placement == 2 ? " align=right"
                           : "") +
         (xml ? "/> " : "> ");
}

std::string THelpHtmlTemplate::WritePictureFile(const std::string& kind, const RtfPicture& picture,
                                                const std::string& name, bool xml) {
  std::string error;
  std::string jpeg;
  if (picture.format == RtfPictureFormat::Jpeg) {
    // Written as it stands: no second lossy compression.
    if (picture.data.starts_with("\xFF\xD8\xFF"))
      jpeg = picture.data;
    else
      error = "no JPEG start marker";
  } else if (picture.format == RtfPictureFormat::None ||
             picture.format == RtfPictureFormat::Other) {
    error = kind.empty() ? "no picture data" : "unsupported picture kind \\" + kind;
  } else {
    TRgbaImage image;
    int skipped = 0;
    if (DecodeRtfPicture(picture, image, error, skipped)) EncodeJpeg(image, jpeg, error);
    if (skipped > 0)
      TemplateLog(
          _("Picture ") + name + _(": metafile records skipped: ") + std::to_string(skipped), "");
  }
  std::string path;
  if (error.empty() && !ConfineToExportFolder(PageFolder + name, path))
    error = "the file lies outside the export folder";
  if (error.empty() && !WriteFileBytes(path, jpeg, TWriteSync::Fast))
    error = "the file could not be written";
  if (!error.empty()) {
    TemplateLog(_("ERROR: Picture not written: ") + name + ": " + error + _(" in template "),
                TemplateName);  // counts the error
    return {};
  }
  return "<img src=\"" + name + "\"" + (xml ? "/> " : "> ");
}

}  // namespace qv
