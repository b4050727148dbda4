/*
 * Holds the graphics device in renderDevice and drives it for the scenes: baseline states, camera
 * matrices, lights, fog, debug text and screenshots. CreateRenderDevice has to run first, because
 * the other functions take the device from renderDevice and those that only talk to it return
 * early while it is null. The projection and camera functions keep their matrices in renderDevice
 * even without a device, and hand both to SetScreenProjection on every change. Debug text goes
 * through a small texture built from the glyph table at creation. ReleaseRenderDevice gives the
 * textures back and empties the shared state.
 */
#include "render/device.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "common/bmp.h"
#include "common/text.h"
#include "platform/platform.h"
#include "render/fade.h"
#include "render/model.h"
#include "render/texture.h"

namespace nimbrel {

// Creation and release both assign a fresh RenderDevice over this one object, so references into
// it stay valid while its values start over.
RenderDevice renderDevice;

namespace {

using gfx::RenderState;
using gfx::TextureStageState;

// Device states are set as plain 32-bit values and scoped enumerators do not convert by
// themselves, hence the explicit cast.
template <typename E>
uint32_t U(E e) {
  return static_cast<uint32_t>(e);
}

// The debug text font: 5x7 glyphs for the printable ASCII characters, one row of
// five bits (bit 4 leftmost) per byte, drawn 8 pixels wide and 16 high.
constexpr uint8_t kDebugGlyphs[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // space
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // !
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00},  // "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},  // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04},  // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D},  // &
    {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},  // quote
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00},  // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08},  // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},  // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02},  // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},  // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E},  // @
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00},  // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00},  // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // _
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00},  // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},  // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // f
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // p
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},  // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // r
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},  // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // ~
};
// A cell is larger than its 5x7 glyph; the blank texels around the glyph keep neighbouring
// characters apart on screen.
constexpr int kDebugCellWidth = 8;   // texels per glyph cell in the texture
constexpr int kDebugCellHeight = 8;
// 16 cells of 8 texels fill the 128-texel width exactly. The 95 glyphs then need six rows of
// cells, 48 of the 64 texel rows.
constexpr int kDebugColumns = 16;
constexpr int kDebugTextureWidth = 128;
constexpr int kDebugTextureHeight = 64;
// One texel column covers one pixel, while the 8 texel rows of a cell are stretched over 16
// pixels. The half and quarter texel offsets in DrawDebugText depend on this ratio.
constexpr int kDebugAdvance = 8;     // pixels on screen
constexpr int kDebugLineHeight = 16;

// 0 stands for no font: DrawDebugText then draws no characters and ReleaseRenderDevice has no
// texture to give back.
gfx::TextureId debugFont = 0;

// Unpacks the glyph bits into a 128x64 RGBA picture, four bytes per texel, and makes a texture of
// it. Cells follow the table order, so a character's cell is its ASCII code minus 0x20;
// DrawDebugText relies on the same layout.
gfx::TextureId CreateDebugFont(gfx::Device* device) {
  std::vector<uint8_t> rgba(kDebugTextureWidth * kDebugTextureHeight * 4, 0);
  for (int c = 0; c < 95; ++c) {
    // The extra texel leaves column 0 of the cell blank; the glyph takes columns 1 to 5. "A" is
    // index 33, so it sits in cell column 1, row 2, and its first texel is at x 9, y 16.
    const int cx = (c % kDebugColumns) * kDebugCellWidth + 1;
    const int cy = (c / kDebugColumns) * kDebugCellHeight;
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        // Column 0 tests bit 4, the leftmost, and column 4 tests bit 0. Clear bits keep the zero
        // fill and so stay fully transparent.
        if (!(kDebugGlyphs[c][row] & (0x10 >> col))) continue;
        uint8_t* p = &rgba[((cy + row) * kDebugTextureWidth + cx + col) * 4];
        // White with full alpha lets the vertex colour alone decide the colour of the text when
        // the two are multiplied.
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
  }
  return device->CreateTexture(kDebugTextureWidth, kDebugTextureHeight, rgba.data(), false);
}

// Breaks text into lines of at most `columns` characters at spaces (a word longer
// than a line is cut); line feeds always break. Characters are CP932: a double-byte
// character counts as one column and stays whole.
std::vector<std::string> BreakLines(const char* text, int columns) {
  // Characters gather in word, and finished words move to line. The column counts are kept apart
  // from the string sizes because a double-byte character adds two bytes but one column.
  std::vector<std::string> lines;
  // A rectangle narrower than one character would give 0 columns; with at least one, each line can
  // still take a character.
  if (columns < 1) columns = 1;
  std::string line;
  int lineColumns = 0;
  std::string word;
  int wordColumns = 0;
  // Moves the pending word to the current line, starting a new line first if it does not fit. With
  // no word pending it does nothing, so leading, trailing and repeated spaces leave no trace in
  // the result.
  auto flushWord = [&]() {
    if (wordColumns == 0) return;
    // The 1 is the space that would join the word to the line. With 10 columns, "hello" and
    // "world" need 5 + 1 + 5 = 11, so the second word moves down. An empty line never breaks here,
    // which avoids an empty line before a long word.
    if (lineColumns > 0 && lineColumns + 1 + wordColumns > columns) {
      lines.push_back(line);
      line.clear();
      lineColumns = 0;
    }
    if (lineColumns > 0) {
      line += ' ';
      ++lineColumns;
    }
    line += word;
    lineColumns += wordColumns;
    word.clear();
    wordColumns = 0;
  };
  for (const char* p = text; *p;) {
    const uint8_t b = static_cast<uint8_t>(*p);
    if (b == '\n') {
      flushWord();
      // The line is stored even when it is empty, so two line feeds in a row give a blank line.
      lines.push_back(line);
      line.clear();
      lineColumns = 0;
      ++p;
      continue;
    }
    if (b == ' ') {
      flushWord();
      ++p;
      continue;
    }
    // A lead byte right before the terminating NUL counts as a single byte; taking two would carry
    // p past the end of the text.
    const size_t len = IsSjisLeadByte(b) && p[1] ? 2 : 1;
    // With 4 columns, "abcdef" flushes "abcd" when "e" arrives. That fills the line, so the
    // remaining "ef" is pushed to the next one by the width test in flushWord.
    if (wordColumns == columns) {  // a word as long as a whole line is cut
      flushWord();
    }
    word.append(p, len);
    ++wordColumns;
    p += len;
  }
  // The last word has no space or line feed after it to flush it.
  flushWord();
  // Text that ends in a line feed gets no extra empty line, and empty text gives no lines.
  if (lineColumns > 0) lines.push_back(line);
  return lines;
}

}  // namespace

// The order matters: the device is stored before the setters that read it from renderDevice, and
// the view is made identity before SetProjection passes it on. A null argument falls back to
// platform.device; if that is null too, the function returns 0 before changing anything.
int CreateRenderDevice(gfx::Device* device, bool fullScreen) {
  if (!device) device = platform.device;
  if (!device) return 0;
  if (renderDevice.device) {
    // Created again without a release: what the old device held is forgotten, not
    // released through a device that may be gone.
    delete screenFade.snapshotTexture;
    // ResetScreenFade below starts by freeing this texture, so the pointer has to be cleared once
    // the object is deleted.
    screenFade.snapshotTexture = nullptr;
    debugFont = 0;
  }
  // Drops the matrices and settings of an earlier creation; everything below fills in a blank
  // state.
  renderDevice = RenderDevice{};
  renderDevice.device = device;
  renderDevice.presentParameters.windowed = !fullScreen;
  // Asked once here and kept, since SetFog chooses between vertex and table fog on every call.
  renderDevice.vertexFog = device->SupportsVertexFog() ? 1 : 0;
  MatrixIdentity(&renderDevice.view);
  MatrixIdentity(&renderDevice.inverseView);
  device->SetTransform(gfx::Transform::View, renderDevice.view);
  BuildSineTable();
  ResetTextureCache();
  ResetScreenFade();
  SetDefaultRenderStates();
  // The angle is 45 degrees in radians; the near plane is at 10 and the far plane at 1500.
  SetProjection(0.7853982f, 10.0f, 1500.0f);
  debugFont = CreateDebugFont(device);
  ResetModelTextureCache();
  return 1;
}

// The textures are given back while renderDevice still holds the device, and only then is the
// state cleared. A second call finds no device and returns, so releasing twice does no harm.
void ReleaseRenderDevice() {
  if (!renderDevice.device) return;
  FreeScreenFade();
  if (debugFont) renderDevice.device->ReleaseTexture(debugFont);
  debugFont = 0;
  ResetTextureCache();
  renderDevice = RenderDevice{};
}

// Null before creation and after release, so callers have to check it.
gfx::Device* GetDevice() { return renderDevice.device; }

// Returns a reference into renderDevice: the values behind it change when the device is created
// again or released.
const PresentParameters& GetPresentParameters() { return renderDevice.presentParameters; }

// Covers only the states listed here. Fog and the blend factors are not among them, so whatever
// was set for those stays.
void SetDefaultRenderStates() {
  gfx::Device* d = renderDevice.device;
  if (!d) return;
  d->SetRenderState(RenderState::CullMode, U(gfx::CullMode::CounterClockwise));
  d->SetRenderState(RenderState::FillMode, U(gfx::FillMode::Solid));
  d->SetRenderState(RenderState::ShadeMode, U(gfx::ShadeMode::Gouraud));
  // Depth testing is on and blending off by default; code that needs it otherwise, like
  // DrawDebugText, changes both and puts them back.
  d->SetRenderState(RenderState::ZEnable, 1);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
  // Fully transparent texels are never written, to the depth buffer neither.
  d->SetRenderState(RenderState::AlphaTestEnable, 1);
  d->SetRenderState(RenderState::AlphaFunc, U(gfx::CompareFunc::NotEqual));
  d->SetRenderState(RenderState::AlphaRef, 0);
  // Colour and alpha are both the texture multiplied by the current value, which is how a vertex
  // colour can tint a texture and fade it through its alpha.
  d->SetTextureStageState(TextureStageState::ColorOp, U(gfx::TextureOp::Modulate));
  d->SetTextureStageState(TextureStageState::ColorArg1, U(gfx::TextureArg::Texture));
  d->SetTextureStageState(TextureStageState::ColorArg2, U(gfx::TextureArg::Current));
  d->SetTextureStageState(TextureStageState::AlphaOp, U(gfx::TextureOp::Modulate));
  d->SetTextureStageState(TextureStageState::AlphaArg1, U(gfx::TextureArg::Texture));
  d->SetTextureStageState(TextureStageState::AlphaArg2, U(gfx::TextureArg::Current));
  d->SetTextureStageState(TextureStageState::MipFilter, U(gfx::TextureFilter::None));
  d->SetTextureStageState(TextureStageState::MinFilter, U(gfx::TextureFilter::Linear));
  d->SetTextureStageState(TextureStageState::MagFilter, U(gfx::TextureFilter::Linear));
  d->SetTextureStageState(TextureStageState::AddressU, U(gfx::TextureAddress::Wrap));
  d->SetTextureStageState(TextureStageState::AddressV, U(gfx::TextureAddress::Wrap));
  d->SetRenderState(RenderState::SpecularEnable, 1);
  // Packed as in SetAmbientColor, alpha first: each component is 0x20, or 32 of 255, a faint grey.
  // SetAmbientColor replaces it.
  d->SetRenderState(RenderState::Ambient, 0x20202020u);
  d->SetRenderState(RenderState::Lighting, 1);
}

// Builds a left-handed perspective matrix for row vectors. fovY is the full vertical angle in
// radians and must not be 0; zn and zf must differ, or q divides by zero.
void SetProjection(float fovY, float zn, float zf) {
  const float aspect = static_cast<float>(renderDevice.presentParameters.backBufferWidth) /
                       static_cast<float>(renderDevice.presentParameters.backBufferHeight);
  // Cotangent of half the angle: 45 degrees gives about 2.414. On a 640x480 buffer the aspect is
  // 4/3, so xScale comes to about 1.811 and a square stays square.
  const float yScale = std::cos(fovY / 2.0f) / std::sin(fovY / 2.0f);
  const float xScale = yScale / aspect;
  // q and -zn * q map depth to 0 at the near plane and 1 at the far plane. For 10 and 1500, q is
  // about 1.0067: z = 10 gives 10.067 - 10.067 = 0, and z = 1500 gives (1510.07 - 10.07) / 1500 =
  // 1.
  const float q = zf / (zf - zn);
  Matrix m{};
  m.m[0][0] = xScale;
  m.m[1][1] = yScale;
  m.m[2][2] = q;
  // Copies view-space z into w, so the later division by w makes distant things smaller.
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zn * q;
  renderDevice.projection = m;
  if (renderDevice.device) renderDevice.device->SetTransform(gfx::Transform::Projection, m);
  SetScreenProjection(&renderDevice.view, &renderDevice.projection);
}

// Rebuilds the view from scratch on every call, so nothing adds up between calls. The tilt is in
// degrees.
void SetViewCamera(const Vec3& eye, const Vec3& at, const Vec3& up, float tilt) {
  Matrix look, tiltX;
  MatrixLookAtLH(&look, &eye, &at, &up);
  // The factor is pi / 180; a tilt of 90 becomes about 1.5708 radians.
  MatrixRotationX(&tiltX, tilt * 0.017453292f);
  // Row vectors: the world turns about its own X axis before the look-at applies.
  MatrixMultiply(&renderDevice.view, &tiltX, &look);
  // Must follow the multiplication so that the inverse includes the tilt; GetInverseView returns
  // this stored copy without computing it again.
  MatrixInverse(&renderDevice.inverseView, &renderDevice.view);
  if (renderDevice.device) renderDevice.device->SetTransform(gfx::Transform::View, renderDevice.view);
  SetScreenProjection(&renderDevice.view, &renderDevice.projection);
}

Matrix GetInverseView() { return renderDevice.inverseView; }

// Fills a light slot and switches it on in the same call; using the same index again replaces the
// light. Ambient and specular are single strengths spread evenly over red, green and blue, so only
// the diffuse part has a colour.
void SetDirectionalLight(uint32_t index, const Vec3& direction, float r, float g, float b, float ambient,
                         float specular) {
  if (!renderDevice.device) return;
  gfx::Light light;
  light.type = gfx::LightType::Directional;
  light.diffuse = {r, g, b, 1.0f};
  light.specular = {specular, specular, specular, 1.0f};
  light.ambient = {ambient, ambient, ambient, 1.0f};
  light.direction = direction;
  light.position = {0.0f, 0.0f, 0.0f};
  renderDevice.device->SetLight(index, light);
  renderDevice.device->LightEnable(index, true);
}

// Components are meant to lie between 0 and 1. They are truncated, not rounded, so 0.5 becomes
// 127. The mask keeps a component out of its neighbours' bits but does not clamp: 2.0 gives 510,
// which is stored as 254.
void SetAmbientColor(float a, float r, float g, float b) {
  if (!renderDevice.device) return;
  auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu; };
  const uint32_t color = byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
  renderDevice.device->SetRenderState(RenderState::Ambient, color);
}

// For linear fog, start and end are distances. For every other mode start is the density and end
// is ignored.
void SetFog(gfx::FogMode mode, float start, float end, uint32_t color) {
  gfx::Device* d = renderDevice.device;
  if (!d) return;
  d->SetRenderState(RenderState::FogEnable, 1);
  d->SetRenderState(RenderState::FogColor, color);
  // Just one of the two fog stages gets the mode and the other is set to None, so fog is not
  // applied twice and no mode is left over from an earlier call.
  if (renderDevice.vertexFog) {
    d->SetRenderState(RenderState::FogVertexMode, U(mode));
    d->SetRenderState(RenderState::FogTableMode, U(gfx::FogMode::None));
  } else {
    d->SetRenderState(RenderState::FogVertexMode, U(gfx::FogMode::None));
    d->SetRenderState(RenderState::FogTableMode, U(mode));
  }
  if (mode == gfx::FogMode::Linear) {
    // States are 32-bit integers, so the float is passed as its bit pattern; a plain conversion
    // would lose the fraction.
    d->SetRenderState(RenderState::FogStart, gfx::FloatBits(start));
    d->SetRenderState(RenderState::FogEnd, gfx::FloatBits(end));
  } else {
    d->SetRenderState(RenderState::FogDensity, gfx::FloatBits(start));
  }
}

// Breaks the text to the width in whole 8-pixel columns and draws each character as its own
// textured quad. The fog switches at both ends run even when there is no text or no font.
void DrawDebugText(const char* text, int x, int y, int w, int h, uint32_t color) {
  gfx::Device* d = renderDevice.device;
  if (!d) return;
  d->SetRenderState(RenderState::FogEnable, 0);
  if (text && debugFont) {
    // The text object keeps the states it found: save what it changes.
    const RenderState saved[] = {RenderState::ZEnable, RenderState::AlphaBlendEnable, RenderState::SrcBlend,
                                 RenderState::DestBlend};
    uint32_t savedValues[4];
    for (int i = 0; i < 4; ++i) savedValues[i] = d->GetRenderState(saved[i]);
    const uint32_t minFilter = d->GetTextureStageState(TextureStageState::MinFilter);
    const uint32_t magFilter = d->GetTextureStageState(TextureStageState::MagFilter);
    // Text is drawn over the scene whatever its depth, blended by the texture's alpha times the
    // alpha of color. Point filtering keeps the enlarged glyph edges sharp.
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SrcBlend, U(gfx::BlendFactor::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, U(gfx::BlendFactor::InvSrcAlpha));
    d->SetTextureStageState(TextureStageState::MinFilter, U(gfx::TextureFilter::Point));
    d->SetTextureStageState(TextureStageState::MagFilter, U(gfx::TextureFilter::Point));
    BindTextureId(debugFont);

    const std::vector<std::string> lines = BreakLines(text, w / kDebugAdvance);
    int lineY = y;
    for (const std::string& line : lines) {
      // Only the top of a line is tested, so a line that starts inside the rectangle is drawn in
      // full. With h = 20, lines start at 0 and 16 and the second reaches down to 32.
      if (lineY >= y + h) break;
      int penX = x;
      for (size_t i = 0; i < line.size();) {
        const uint8_t b = static_cast<uint8_t>(line[i]);
        size_t len = IsSjisLeadByte(b) && i + 1 < line.size() ? 2 : 1;
        // Only ASCII has glyphs here; anything else shows as "?".
        const int glyph = (len == 1 && b >= 0x20 && b < 0x7F) ? b - 0x20 : '?' - 0x20;
        i += len;
        // A space draws nothing, but the pen still moves on below.
        if (glyph != 0) {
          // Pixel centres sit on whole coordinates: half a texel across and a
          // quarter texel down (each texel row covers two pixel rows) keep every
          // sample inside its texel.
          const float u0 =
              (static_cast<float>((glyph % kDebugColumns) * kDebugCellWidth) + 0.5f) / kDebugTextureWidth;
          // For "A", in cell column 1 and row 2, u0 is 8.5 / 128 and v0 is 16.25 / 64. The next
          // pixel row down samples 16.75, still in texel row 16.
          const float v0 =
              (static_cast<float>((glyph / kDebugColumns) * kDebugCellHeight) + 0.25f) / kDebugTextureHeight;
          const float u1 = u0 + static_cast<float>(kDebugCellWidth) / kDebugTextureWidth;
          const float v1 = v0 + static_cast<float>(kDebugCellHeight) / kDebugTextureHeight;
          const float x0 = static_cast<float>(penX), y0 = static_cast<float>(lineY);
          const float x1 = x0 + kDebugAdvance, y1 = y0 + kDebugLineHeight;
          const gfx::Vertex2D quad[4] = {{x0, y0, 0.0f, 1.0f, color, u0, v0},
                                         {x1, y0, 0.0f, 1.0f, color, u1, v0},
                                         {x0, y1, 0.0f, 1.0f, color, u0, v1},
                                         {x1, y1, 0.0f, 1.0f, color, u1, v1}};
          d->DrawPrimitive2D(gfx::Primitive::TriangleStrip, 2, quad);
        }
        penX += kDebugAdvance;
      }
      lineY += kDebugLineHeight;
    }
    // Fog is not in the saved list, because it is switched on unconditionally at the end.
    for (int i = 0; i < 4; ++i) d->SetRenderState(saved[i], savedValues[i]);
    d->SetTextureStageState(TextureStageState::MinFilter, minFilter);
    d->SetTextureStageState(TextureStageState::MagFilter, magFilter);
  }
  d->SetRenderState(RenderState::FogEnable, 1);
}

// Returns false without a device, when the picture read back is empty or has an unexpected size,
// and when the writer reports failure.
bool SaveBackBuffer(const std::string& fileName, bool newFileOnly) {
  gfx::Device* d = renderDevice.device;
  if (!d) return false;
  // The scene is ended before the picture is read, and no new one is begun here.
  d->EndScene();
  // At the size the picture is drawn: 640x480 times the internal scale.
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  d->ReadPicture(rgba, w, h);
  // The writers get only a bare pointer, so the buffer must hold exactly four bytes per pixel:
  // 640x480 needs 1,228,800. Widening w first does the product in size_t, where a large picture
  // cannot overflow an int.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) return false;
  return newFileOnly ? WriteNewBmp(fileName, w, h, rgba.data()) : WriteBmp(fileName, w, h, rgba.data());
}

}  // namespace nimbrel
