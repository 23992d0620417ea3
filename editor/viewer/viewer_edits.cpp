/*
 * Defines the viewer's one-step picture edits as a table, pairing each menu item's name and
 * caption with a factory for its imaging transform. The small helpers above the table create and
 * configure a transform and return it as a pointer to the common base, so a caller can run any
 * edit the same way. Entries with a title, prompt and default text have factories that use the
 * number passed in; the others ignore it.
 */
#include "editor/viewer/viewer_edits.h"

#include "imaging/transforms/convolution_transforms.h"
#include "imaging/transforms/geometric_transforms.h"
#include "imaging/transforms/tone_transforms.h"

namespace editor {

namespace {

using imaging::TImageTransform;
using Made = std::unique_ptr<TImageTransform>;

// Adapts a transform that needs no settings to the factory signature; the number is accepted only
// so that the types match.
template <class T>
Made Plain(double) {
  return std::make_unique<T>();
}

// The fill colour is a parameter because the fixed turns pass white while the arbitrary angle
// passes black.
Made Rotate(double angle, imaging::TRGBQuad fill) {
  auto t = std::make_unique<imaging::TRotateTransform>();
  t->Angle = angle;
  t->FillColor = fill;
  return t;
}

// One transform class serves both directions, so the two shear entries differ only in this flag.
Made Shear(double angle, bool horizontal) {
  auto t = std::make_unique<imaging::TShearTransform>();
  t->Horizontal = horizontal;
  t->Angle = angle;
  return t;
}

// The sign gives the direction: the menu entries pass 3.0 to brighten and -3.0 to darken.
Made Brightness(double value) {
  auto t = std::make_unique<imaging::TBrightnessTransform>();
  t->SetBrightness(value);
  return t;
}

// Only a direction is set here; the strength is left to the transform.
Made Contrast(bool increase) {
  auto t = std::make_unique<imaging::TContrastTransform>();
  t->Increase = increase;
  return t;
}

// At namespace scope, so the captureless lambdas in the table can use it.
const imaging::TRGBQuad kWhite = imaging::MakeRgbQuad(255, 255, 255);

}  // namespace

const std::vector<TViewerEdit>& ViewerEdits() {
  // Built once on the first call and shared afterwards, so references to entries stay valid. The
  // form's EditItems follow this order, so both must be kept in step. Each factory call makes a
  // new transform, so no setting carries over from one edit to the next.
  static const std::vector<TViewerEdit> edits = {
      {"FlipHorizontal1", "&Horizontal", nullptr, nullptr, nullptr, Plain<imaging::TFlipHorizontalTransform>},
      {"FlipVertical1", "&Vertical", nullptr, nullptr, nullptr, Plain<imaging::TFlipVerticalTransform>},
      {"Rotate90Degrees1", "&90  Degrees", nullptr, nullptr, nullptr, [](double) { return Rotate(90.0, kWhite); }},
      {"Rotate180Degrees1", "&180 Degrees", nullptr, nullptr, nullptr, [](double) { return Rotate(180.0, kWhite); }},
      {"Rotate270Degrees1", "270 Degrees", nullptr, nullptr, nullptr, [](double) { return Rotate(270.0, kWhite); }},
      {"RotateArbitrary1", "&Arbitrary", "Rotate", "Rotation Angle", "45",
       [](double angle) { return Rotate(angle, imaging::MakeRgbQuad(0, 0, 0)); }},
      {"Negative1", "&Negative", nullptr, nullptr, nullptr, Plain<imaging::TNegativeTransform>},
      {"ConvertToGray1", "Convert to Gra&y", nullptr, nullptr, nullptr, Plain<imaging::TConvertToGrayTransform>},
      {"ShearHorizontal1", "&Horizontal", "Shear horizontal", "Angle", "10",
       [](double angle) { return Shear(angle, true); }},
      {"ShearVertical1", "Vertical", "Shear vertical", "Angle", "10", [](double angle) { return Shear(angle, false); }},
      {"Sharpen1", "&Sharpen", nullptr, nullptr, nullptr, Plain<imaging::TSharpenTransform>},
      {"Smooth1", "S&mooth", nullptr, nullptr, nullptr, Plain<imaging::TSmoothTransform>},
      {"BrightnessIncrease1", "&Increase", nullptr, nullptr, nullptr, [](double) { return Brightness(3.0); }},
      {"BrightnessDecrease1", "&Decrease", nullptr, nullptr, nullptr, [](double) { return Brightness(-3.0); }},
      {"ContrastIncrease1", "&Increase", nullptr, nullptr, nullptr, [](double) { return Contrast(true); }},
      {"ContrastDecrease1", "&Decrease", nullptr, nullptr, nullptr, [](double) { return Contrast(false); }},
      {"EdgeDetection1", "E&dge Detection", nullptr, nullptr, nullptr, Plain<imaging::TEdgeTransform>},
      {"Emboss1", "&Emboss", nullptr, nullptr, nullptr, Plain<imaging::TEmbossTransform>},
      {"Gamma1", "&Gamma ...", "Gamma", "Gamma value (0.1 - 7.0)", "1.0",
       [](double gamma) -> Made {
         // The lambda states Made as its return type because t is a pointer to the derived class,
         // which would otherwise be the deduced type.
         auto t = std::make_unique<imaging::TGammaTransform>();
         t->SetGamma(gamma);
         return t;
       }},
  };
  return edits;
}

}  // namespace editor
