/*
 * Shows text in one of two ways. With a font atlas (TrueType, bitmap font or char map), each
 * letter becomes a quad in a batch node for its atlas texture page. Without one, a system font is
 * rasterised into a single text sprite, with an optional shadow sprite beside it. Setters only
 * mark _contentDirty or _systemFontDirty; updateContent rebuilds lazily from doVisit,
 * getContentSize and getLetter. The label holds one FontAtlasCache reference to its atlas and
 * releases it on replace, reset, purge and destruction. Atlas text is drawn through a queued
 * custom command whose onDraw runs a shadow pass and then the text pass.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/io/FileUtils.h"
#include "engine/io/StringUtils.h"
#include "engine/math/MathUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

// Each channel is divided by 255, so 255 becomes 1.0 and 128 becomes about 0.502.
Color4F colorToFloats(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

/// parent × own / 255, computed in double precision and truncated.
GLubyte scaledChannel(GLubyte own, GLubyte parent) {
    // Example: own 200 with parent 128 gives 200 × 128 / 255 = 100.39, truncated to 100. Because
    // parent is at most 255, the result never exceeds own.
    return static_cast<GLubyte>(own * static_cast<double>(parent) / 255.0);
}

}  // namespace

// ---- creation ----

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath,
                            float fontSize, const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment) {
    // The label starts with no atlas. It is not autoreleased until every step has succeeded, so
    // each failure path below deletes it directly.
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    // Checked before building the config, so a missing file gets its own log line instead of a
    // generic atlas failure.
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        logMessage("Label: the font file \"%s\" does not exist", fontFilePath.c_str());
        delete label;
        return nullptr;
    }
    TTFConfig ttfConfig(fontFilePath, saturatingTruncate(fontSize), GlyphCollection::DYNAMIC);
    // On failure setTTFConfig has already reset the label to system font defaults, and the
    // half-made label is discarded.
    if (!label->setTTFConfig(ttfConfig)) {
        delete label;
        return nullptr;
    }
    // Dimensions come after the font. A non-zero width also becomes the maximum line width used
    // for wrapping.
    label->setDimensionsInternal(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

// No atlas is requested: updateContent sees a null _fontAtlas and rasterises the text with the
// named system font.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    // The name and size setters mark the system font dirty only when they differ from the defaults
    // that reset just set ("Helvetica", 12).
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensionsInternal(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment,
             bool useDistanceField, bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Puts every font, effect and colour field in its default state before the first font is set.
    reset();
    // Bound once: queueing the command each frame then costs no allocation.
    _customCommand.func = [this]() { onDraw(_drawTransform, _drawTransformUpdated); };

    // When the cache purges exactly the atlas this TrueType label holds, the label drops its
    // letter sprites and extra pages and releases its reference. The label is then left without an
    // atlas.
    auto* purgeListener =
        EventListenerCustom::create("__cc_PURGE_FONTATLAS", [this](EventCustom* event) {
            if (_fontAtlas != nullptr && _currentLabelType == LabelFontKind::TTF &&
                event->getUserData() == _fontAtlas) {
                removeAllChildrenWithCleanup(true);
                _extraPages.clear();
                FontAtlasCache::releaseFontAtlas(_fontAtlas);
                _fontAtlas = nullptr;
            }
        });
    _eventDispatcher->addListenerForNode(purgeListener, this);
    // When the cache resets this label's atlas, the pointer is forgotten without a release, and
    // the stored config fetches a fresh atlas from the cache.
    auto* resetListener =
        EventListenerCustom::create("__cc_RESET_FONTATLAS", [this](EventCustom* event) {
            if (_fontAtlas != nullptr && _currentLabelType == LabelFontKind::TTF &&
                event->getUserData() == _fontAtlas) {
                _fontAtlas = nullptr;
                setTTFConfig(_fontConfig);
            }
        });
    _eventDispatcher->addListenerForNode(resetListener, this);
}

Label::~Label() {
    // Gives back the one cache reference the label holds, if any.
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    }
}

std::string Label::getDescription() const {
    std::string utf8;
    // The stored text is UTF-16, so it is converted back for the description.
    utf16ToUtf8(_utf16Text, utf8);
    return formatString("<Label | Tag = %d, Label = '%s'>", _tag, utf8.c_str());
}

// Used by the failing font setters too, so a failed font leaves a plain white 12-point "Helvetica"
// system font label.
void Label::reset() {
    _fontConfig = TTFConfig();
    _fontConfigCustomGlyphs.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    // Extra page batch nodes are dropped before the atlas they draw from is released.
    _extraPages.clear();
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelFontKind::SYSTEM_FONT;
    _currLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    // Removes letter sprites, page nodes and system font sprites alike. The pointers cleared below
    // would otherwise name removed children.
    removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    // Let go: a later atlas makes a fresh one.
    _reusedLetter.reset();
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

void Label::setDimensionsInternal(float width, float height) {
    // Only a real change marks the content dirty. A width of 0 means no wrapping, since
    // layoutLetters only breaks lines when _maxLineWidth is above 0.
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(width, height);
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // As with dimensions, setting the same alignment again triggers no relayout.
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

// ---- fonts ----

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // Each cache lookup hands out a reference. Asking again for the atlas already held would
    // otherwise leave the label holding two.
    if (atlas == _fontAtlas) {
        // The cache handed out one more reference of the atlas already held.
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    // The old atlas is released only after the same-atlas case, so an atlas is never released and
    // then used.
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    }
    _fontAtlas = atlas;
    // A null atlas leaves the label atlas-less, and updateContent then takes the system font path.
    if (_fontAtlas == nullptr) {
        return;
    }
    // The first atlas initialises the batch node on page 0 with room for 30 quads. Later atlases
    // only swap the texture.
    if (_textureAtlas != nullptr) {
        _textureAtlas->setTexture(_fontAtlas->getTexture(0));
    } else {
        SpriteBatchNode::initWithTexture(_fontAtlas->getTexture(0), 30);
    }
    // _reusedLetter is a single sprite used as a stamp by writeLetterQuads to fill every letter
    // quad. Its top-left anchor matches letter positions, which are measured from the top-left.
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter != nullptr) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_reusedLetter != nullptr) {
        _reusedLetter->setBatchNode(this);
    }
    // The line height of the new atlas feeds line counting and placement on the next layout.
    _commonLineHeight = _fontAtlas->getLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // For bitmap fonts and char maps the effect and shader are settled here. For TrueType,
    // setTTFConfig chooses them itself right after this call.
    if (_currentLabelType != LabelFontKind::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

bool Label::setTTFConfig(TTFConfig ttfConfig) {
    // The request may borrow the label's own copy of the glyphs: copied before anything changes.
    const bool hasCustomGlyphs = ttfConfig.customGlyphs != nullptr;
    std::string customGlyphs = hasCustomGlyphs ? std::string(ttfConfig.customGlyphs) : "";

    // A null atlas resets the label to the default system font and reports failure.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    // A pending system font must be cleared, because updateContent releases the atlas whenever
    // _systemFontDirty is set.
    _systemFontDirty = false;
    _currentLabelType = LabelFontKind::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);

    // The stored config's glyph pointer is aimed at the label's own string, so it stays valid
    // after the caller's buffer is gone.
    _fontConfig = ttfConfig;
    _fontConfigCustomGlyphs = std::move(customGlyphs);
    _fontConfig.customGlyphs = hasCustomGlyphs ? _fontConfigCustomGlyphs.c_str() : nullptr;

    // An outline is baked into the atlas glyphs, so it rules out the distance field and the A8
    // shader and selects the outline shader.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        // Distance-field atlases are always made at DistanceFieldFontSize, so the node is scaled
        // to the requested size. For example, 25 points at content scale 1 gives 25 / 50 = 0.5.
        // Node::setScale is called directly because Label::setScale would multiply the scale
        // again.
        if (ttfConfig.distanceFieldEnabled) {
            _bmfontScale = static_cast<float>(_fontConfig.fontSize) /
                           FontFreeType::DistanceFieldFontSize *
                           Director::getInstance()->getContentScaleFactor();
            Node::setScale(_bmfontScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    // The path is kept only once an atlas was obtained.
    _bmFontPath = bmfontFilePath;
    // As for a TrueType font: a system font set before must not take the new font's place.
    _systemFontDirty = false;
    _currentLabelType = LabelFontKind::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// Shared tail of the three setCharMap overloads: a failed cache lookup arrives here as null and
// resets the label.
bool Label::setCharMapAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    _currentLabelType = LabelFontKind::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                       int startCharMap) {
    // Each overload only differs in how the cache builds or finds the char map atlas.
    return setCharMapAtlas(
        FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return setCharMapAtlas(
        FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile) {
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Picks the GL program for the current effect. For NORMAL the choices are distance field first,
// then the A8 label shader, then the plain textured shader. GLOW without a distance field keeps
// the current program. Other effects, such as SHADOW, return before touching anything.
void Label::updateShaderProgram() {
    const char* key = nullptr;
    bool effectUniform = false;
    switch (_currLabelEffect) {
        case LabelEffect::NORMAL:
            key = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                  : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                    : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
            break;
        case LabelEffect::OUTLINE:
            key = GLProgram::SHADER_NAME_LABEL_OUTLINE;
            effectUniform = true;
            break;
        case LabelEffect::GLOW:
            if (_useDistanceField) {
                key = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
                effectUniform = true;
            }
            break;
        default:
            return;
    }
    // A null key means no new program is set, but the uniform locations are still re-read from the
    // program in use.
    if (key != nullptr) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(key));
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    // A location read from another program must not be written into this one.
    _uniformEffectColor = effectUniform ? program->getUniformLocationForName("u_effectColor") : -1;
    _uniformTextColor = program->getUniformLocationForName("u_textColor");
}

void Label::setSystemFontName(const std::string& systemFont) {
    // A real change marks the system font dirty. updateContent then drops any atlas and rasterises
    // with this font.
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    // Compared exactly as floats, so only a changed size marks the font dirty.
    if (_systemFontSize != fontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    // The shadow is stored as off because the label draws it as its own sprite through
    // enableShadow. Opacity 0–1 is mapped to 0–255 and clamped, so 0.5 becomes 127.
    _fontDefinition = textDefinition;
    if (textDefinition.shadowEnabled) {
        _fontDefinition.shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0,
                             static_cast<GLubyte>(
                                 std::clamp(textDefinition.shadowOpacity * 255.0f, 0.0f, 255.0f))),
                     textDefinition.shadowOffset, saturatingTruncate(textDefinition.shadowBlur));
    }
    // Compatible mode makes createSpriteForSystemFont use this definition as given, instead of
    // rebuilding it from the label's own fields.
    _compatibleMode = true;
}

// ---- text ----

void Label::setString(const std::string& text) {
    // Compared as UTF-8 bytes. The same text leaves the content clean and costs no relayout.
    if (text == _originalUTF8String) {
        return;
    }
    _originalUTF8String = text;
    _contentDirty = true;
    // The UTF-16 copy is what layout, getDescription and the letter tags work from.
    if (!utf8ToUtf16(text, _utf16Text)) {
        logMessage("Label: the text is not valid UTF-8; the previous text stays");
    }
}

// ---- content ----

void Label::updateContent() {
    // A pending system font wins over an atlas. The atlas and its extra pages are let go so the
    // system font branch below runs.
    if (_systemFontDirty) {
        if (_fontAtlas != nullptr) {
            _extraPages.clear();
            FontAtlasCache::releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    // Old system font sprites are removed on every update. The shadow sprite is removed only
    // together with the text sprite.
    if (_textSprite != nullptr) {
        removeChild(_textSprite.get(), true);
        _textSprite = nullptr;
        if (_shadowNode != nullptr) {
            removeChild(_shadowNode.get(), true);
            _shadowNode = nullptr;
        }
    }
    // Atlas path: line count, then kerning pairs, then letter layout, all from the freshly
    // converted UTF-16 text.
    if (_fontAtlas != nullptr) {
        utf8ToUtf16(_originalUTF8String, _utf16Text);
        countLines();
        computeKernings(_utf16Text);
        layoutLetters();
    } else {
        // The shadow sprite is made only if the text sprite was created, since
        // createShadowSpriteForSystemFont returns early without it.
        createSpriteForSystemFont();
        if (_shadowEnabled) {
            createShadowSpriteForSystemFont();
        }
    }
    _contentDirty = false;
}

void Label::layoutLetters() {
    // With no atlas or no text there is nothing to place, and the label measures 0 × 0.
    if (_fontAtlas == nullptr || _utf16Text.empty()) {
        setContentSize(Size(0.0f, 0.0f));
        return;
    }
    // writeLetterQuads only appends quads, so every page is emptied first.
    for (std::size_t page = 0; page < pageCount(); ++page) {
        if (TextureAtlas* atlas = pageBatchNode(page)->getTextureAtlas()) {
            atlas->removeAllQuads();
        }
    }
    // Preparing the letters can add textures to the atlas, so the number of pages is read only
    // after this call.
    _fontAtlas->prepareLetterDefinitions(_utf16Text);

    const auto atlasPages = static_cast<int>(_fontAtlas->getTextures().size());
    // One batch node per atlas texture the label does not yet have. For example, an atlas with 3
    // textures and a label with 1 page gains nodes for pages 1 and 2.
    for (auto page = static_cast<int>(pageCount()); page < atlasPages; ++page) {
        SpriteBatchNode* batchNode =
            SpriteBatchNode::createWithTexture(_fontAtlas->getTexture(page));
        if (batchNode == nullptr) {
            break;
        }
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2(0.0f, 0.0f));
        // Node::doAddChild is called directly because Label::doAddChild does nothing.
        Node::doAddChild(batchNode, 0, Node::INVALID_TAG);
        _extraPages.emplace_back(batchNode);
    }

    // Letters are placed once. If the widest result exceeds the maximum width and breakLines
    // changes anything, they are placed again.
    placeLetters();
    if (_maxLineWidth > 0.0f && _contentSize.width > _maxLineWidth) {
        if (breakLines()) {
            placeLetters();
        }
    }
    // Alignment is needed only for a fixed width, or for several lines that are not left-aligned.
    if (_labelWidth > 0.0f || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT)) {
        alignLines();
    }

    // A copy: removing a child changes the list.
    const Vector<Node*> children = _children;
    // Children with non-negative tags are letter sprites handed out by getLetter, tagged with
    // their letter index. Those past the end of the text are removed, and the others get their
    // letter's new texture rectangle.
    for (Node* child : children) {
        const int tag = child->getTag();
        if (tag >= static_cast<int>(_utf16Text.length())) {
            removeChild(child, true);
        } else if (tag >= 0) {
            auto* letterSprite = dynamic_cast<Sprite*>(child);
            if (letterSprite != nullptr && tag < static_cast<int>(_lettersInfo.size())) {
                const FontLetterDefinition& def = _lettersInfo[static_cast<std::size_t>(tag)].def;
                const Rect rect(def.U, def.V, def.width, def.height);
                letterSprite->setTextureRect(rect, false, rect.size);
            }
        }
    }
    // Quads are written first and then coloured, because updateColor only colours quads that
    // already exist.
    writeLetterQuads();
    updateColor();
}

void Label::writeLetterQuads() {
    if (_reusedLetter == nullptr) {
        return;
    }
    // Only the first _limitShowCount letters get quads. Letters without a glyph image (invalid
    // definition) are skipped.
    for (int i = 0; i < _limitShowCount; ++i) {
        LetterRecord& letter = _lettersInfo[static_cast<std::size_t>(i)];
        if (!letter.def.validDefinition) {
            continue;
        }
        const int page = letter.def.textureID;
        // A letter whose page has no batch node or texture atlas gets no quad.
        if (page < 0 || page >= static_cast<int>(pageCount()) ||
            pageBatchNode(static_cast<std::size_t>(page))->getTextureAtlas() == nullptr) {
            continue;
        }
        SpriteBatchNode* batchNode = pageBatchNode(static_cast<std::size_t>(page));
        _reusedRect = Rect(letter.def.U, letter.def.V, letter.def.width, letter.def.height);
        // The letter's texture coordinates come from its own page.
        _reusedLetter->setBatchNode(batchNode);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(letter.position);
        // The quad goes at the end of its page. The index is recorded so getLetter can tie a
        // sprite to this exact quad.
        const auto index = batchNode->getTextureAtlas()->getTotalQuads();
        letter.atlasIndex = static_cast<int>(index);
        batchNode->insertQuadFromSprite(_reusedLetter.get(), index);
    }
}

void Label::updateColor() {
    // Without a texture atlas there are no quads to colour, which is always the case for a system
    // font label before any atlas was set.
    if (_textureAtlas == nullptr) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplies the colour by opacity. For example, red 200 at opacity 128 gives factor 0.502
    // and red 100.
    if (_isOpacityModifyRGB) {
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<GLubyte>(color.r * factor);
        color.g = static_cast<GLubyte>(color.g * factor);
        color.b = static_cast<GLubyte>(color.b * factor);
    }
    // The same colour goes on all four corners of every quad on every page, so letters are never
    // tinted one by one here.
    for (std::size_t page = 0; page < pageCount(); ++page) {
        TextureAtlas* atlas = pageBatchNode(page)->getTextureAtlas();
        if (atlas == nullptr) {
            continue;
        }
        const ssize_t count = atlas->getTotalQuads();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].bl.colors = color;
            quads[i].br.colors = color;
            quads[i].tl.colors = color;
            quads[i].tr.colors = color;
        }
    }
}

// ---- system font ----

void Label::createSpriteForSystemFont() {
    // Reaching here means no atlas is in use, so the label counts as a system font label.
    _currentLabelType = LabelFontKind::SYSTEM_FONT;
    // Outside compatible mode, the definition is rebuilt from the label's fields on each update.
    // Its own shadow is always off, since the shadow is a separate sprite.
    if (!_compatibleMode) {
        _fontDefinition.fontName = _systemFont;
        _fontDefinition.fontSize = saturatingTruncate(_systemFontSize);
        _fontDefinition.alignment = _hAlignment;
        _fontDefinition.vertAlignment = _vAlignment;
        _fontDefinition.dimensions = Size(_labelWidth, _labelHeight);
        _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
        _fontDefinition.fontAlpha = _textColor.a;
        _fontDefinition.shadowEnabled = false;
        // An outline is rendered as a stroke only while OUTLINE is the effect and its size is
        // positive.
        if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
            _fontDefinition.strokeEnabled = true;
            _fontDefinition.strokeSize = static_cast<float>(_outlineSize);
            _fontDefinition.strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            _fontDefinition.strokeAlpha = _effectColor.a;
        } else {
            _fontDefinition.strokeEnabled = false;
        }
    }

    // The sprite keeps the texture; the creation reference goes at the end.
    const auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    if (!texture) {
        return;
    }
    // Text that does not rasterise (an empty text among them) shows nothing.
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition)) {
        setContentSize(Size(0.0f, 0.0f));
        return;
    }
    // On failure the label simply has no text sprite, and doVisit then tries the batch draw path.
    _textSprite = Sprite::createWithTexture(texture.get());
    if (_textSprite == nullptr) {
        return;
    }
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    // The label measures exactly as big as the rasterised text.
    setContentSize(_textSprite->getContentSize());
    // A blend function is passed on only if setBlendFunc was called. Otherwise the sprite keeps
    // its own.
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    Node::doAddChild(_textSprite.get(), 0, Node::INVALID_TAG);
    // The sprite starts with the label's current displayed colour and opacity. Later changes reach
    // it through updateDisplayedColor and updateDisplayedOpacity.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSpriteForSystemFont() {
    if (_textSprite == nullptr) {
        return;
    }
    // If the text has no stroke and is already in the shadow colour and alpha, the text texture is
    // reused. Otherwise the text is rasterised again with fill and stroke in the shadow colour.
    if (!_fontDefinition.strokeEnabled && _fontDefinition.fontFillColor == _shadowColor3B &&
        _fontDefinition.fontAlpha == _shadowOpacity) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDefinition = _fontDefinition;
        shadowDefinition.fontFillColor = _shadowColor3B;
        shadowDefinition.fontAlpha = _shadowOpacity;
        shadowDefinition.strokeColor = _shadowColor3B;
        shadowDefinition.strokeAlpha = _shadowOpacity;
        const auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        if (!texture) {
            return;
        }
        if (texture->initWithString(_originalUTF8String.c_str(), shadowDefinition)) {
            _shadowNode = Sprite::createWithTexture(texture.get());
        }
    }
    // Covers both a failed rasterisation and a failed sprite creation: the label then shows no
    // shadow.
    if (_shadowNode == nullptr) {
        return;
    }
    if (_blendFuncDirty) {
        _shadowNode->setBlendFunc(_blendFunc);
    }
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setAnchorPoint(Vec2(0.0f, 0.0f));
    // The offset is already in pixels, scaled by enableShadow.
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    Node::doAddChild(_shadowNode.get(), 0, Node::INVALID_TAG);
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

// ---- colours and effects ----

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    _textColorF = colorToFloats(color);
    // Only a system font has the colour baked into its texture, so only a real change there forces
    // a new rasterisation. Atlas labels pass _textColorF as a uniform in onDraw.
    if (_currentLabelType == LabelFontKind::SYSTEM_FONT &&
        (_fontDefinition.fontFillColor != Color3B(color.r, color.g, color.b) ||
         _fontDefinition.fontAlpha != color.a)) {
        _contentDirty = true;
    }
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    _shadowEnabled = true;
    _shadowDirty = true;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset is scaled by the content scale factor. For example, (2, -2) at factor 2 becomes
    // (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    // Blurred shadows are not drawn: the radius is always 0.
    _shadowBlurRadius = 0;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;

    // When the system font sprite is current, the shadow sprite is made or moved right away.
    // Otherwise the next updateContent creates it.
    if (!_systemFontDirty && !_contentDirty && _textSprite != nullptr) {
        if (_shadowNode != nullptr) {
            // The new colour is checked against the previous one, which is replaced only at the
            // end. Only a colour change needs a new shadow texture, while an offset change just
            // moves the sprite.
            if (shadowColor != _shadowColor4F) {
                removeChild(_shadowNode.get(), true);
                _shadowNode = nullptr;
                createShadowSpriteForSystemFont();
            } else {
                _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            }
        } else {
            createShadowSpriteForSystemFont();
        }
    }
    _shadowColor4F = colorToFloats(shadowColor);
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // A size of 0 is accepted only while an outline is already active, so its colour can still be
    // changed.
    if (!(outlineSize > 0 || _currLabelEffect == LabelEffect::OUTLINE)) {
        return;
    }
    // For TrueType the outline lives in the atlas glyphs, so the atlas is rebuilt only when the
    // size changes. The colour goes to the shader through _effectColorF.
    if (_currentLabelType == LabelFontKind::TTF) {
        _effectColorF = colorToFloats(outlineColor);
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            _fontConfig.outlineSize = outlineSize;
            setTTFConfig(_fontConfig);
        }
    } else if (_effectColor != outlineColor || _outlineSize != outlineSize) {
        _effectColor = outlineColor;
        _outlineSize = outlineSize;
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
}

void Label::enableGlow(const Color4B& glowColor) {
    // Glow needs a distance-field atlas, which only a TrueType font can provide.
    if (_currentLabelType != LabelFontKind::TTF) {
        return;
    }
    // Switching to a distance-field atlas drops any outline, because setTTFConfig turns off the
    // distance field whenever an outline is set.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Set after setTTFConfig, which leaves the effect at NORMAL.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = colorToFloats(glowColor);
    updateShaderProgram();
}

void Label::disableEffect() {
    // Turns off glow, then outline, then shadow, each only if it is active.
    disableEffect(LabelEffect::GLOW);
    disableEffect(LabelEffect::OUTLINE);
    disableEffect(LabelEffect::SHADOW);
}

void Label::disableEffect(LabelEffect effect) {
    switch (effect) {
        case LabelEffect::OUTLINE:
            if (_currLabelEffect == LabelEffect::OUTLINE) {
                // A TrueType label needs an atlas without outline glyphs. setTTFConfig then also
                // sets the effect to NORMAL and chooses the shader.
                if (_currentLabelType == LabelFontKind::TTF) {
                    _fontConfig.outlineSize = 0;
                    setTTFConfig(_fontConfig);
                }
                _currLabelEffect = LabelEffect::NORMAL;
                _contentDirty = true;
            }
            break;
        case LabelEffect::SHADOW:
            if (_shadowEnabled) {
                _shadowEnabled = false;
                if (_shadowNode != nullptr) {
                    removeChild(_shadowNode.get(), true);
                    _shadowNode = nullptr;
                }
            }
            break;
        case LabelEffect::GLOW:
            if (_currLabelEffect == LabelEffect::GLOW) {
                _currLabelEffect = LabelEffect::NORMAL;
                updateShaderProgram();
            }
            break;
        // The same three effects as the no-argument overload, in a different order.
        case LabelEffect::ALL:
            disableEffect(LabelEffect::SHADOW);
            disableEffect(LabelEffect::GLOW);
            disableEffect(LabelEffect::OUTLINE);
            break;
        default:
            break;
    }
}

// ---- letters ----

Sprite* Label::getLetter(int letterIndex) {
    // System font text is one texture, so it has no letters to hand out.
    if (_systemFontDirty || _currentLabelType == LabelFontKind::SYSTEM_FONT) {
        return nullptr;
    }
    // Brings the layout up to date so _lettersInfo and the atlas indices match the current text.
    if (_contentDirty) {
        updateContent();
    }
    // Also null when a system font sprite is drawing the text, or when the index lies outside the
    // shown letters.
    if (_textSprite != nullptr || letterIndex < 0 || letterIndex >= _limitShowCount) {
        return nullptr;
    }
    const LetterRecord& letter = _lettersInfo[static_cast<std::size_t>(letterIndex)];
    if (!letter.def.validDefinition) {
        return nullptr;
    }
    // A sprite made before for this index is returned again instead of a second one.
    auto* existing = dynamic_cast<Sprite*>(getChildByTag(letterIndex));
    if (existing != nullptr) {
        return existing;
    }
    const int page = letter.def.textureID;
    if (page < 0 || page >= static_cast<int>(pageCount())) {
        return nullptr;
    }
    SpriteBatchNode* batchNode = pageBatchNode(static_cast<std::size_t>(page));
    const Rect rect(letter.def.U, letter.def.V, letter.def.width, letter.def.height);
    Sprite* sprite = Sprite::createWithTexture(_fontAtlas->getTexture(page), rect);
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setBatchNode(batchNode);
    // letter.position is the letter's top-left corner and the sprite is centred. For example,
    // position (10, 50) with size 8 × 12 gives (14, 44).
    sprite->setPosition(
        Vec2(letter.position.x + letter.def.width / 2, letter.position.y - letter.def.height / 2));
    sprite->setOpacity(_realOpacity);
    // The sprite takes over the quad already written at atlasIndex instead of adding one. Its tag
    // is letterIndex, which lets layoutLetters update or remove it later.
    batchNode->insertDescendantWithoutQuad(sprite, letter.atlasIndex, letterIndex);
    return sprite;
}

// ---- node ----

void Label::setScaleX(float scaleX) {
    // Distance-field labels keep _bmfontScale inside the node scale, so setters multiply and
    // getters divide. For example, with _bmfontScale 0.5, setScale(2) stores 1.0 and getScaleX
    // returns 2.
    Node::setScaleX(_useDistanceField ? scaleX * _bmfontScale : scaleX);
}

void Label::setScaleY(float scaleY) {
    Node::setScaleY(_useDistanceField ? scaleY * _bmfontScale : scaleY);
}

void Label::setScale(float scale) {
    Node::setScale(_useDistanceField ? scale * _bmfontScale : scale);
}

float Label::getScaleX() const {
    return _useDistanceField ? Node::getScaleX() / _bmfontScale : Node::getScaleX();
}

float Label::getScaleY() const {
    return _useDistanceField ? Node::getScaleY() / _bmfontScale : Node::getScaleY();
}

const Size& Label::getContentSize() const {
    // Sizes are computed lazily, so a caller always sees the size of the current text and font.
    if (_systemFontDirty || _contentDirty) {
        const_cast<Label*>(this)->updateContent();
    }
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // Called for its side effect: the layout is brought up to date before the node computes the
    // box.
    getContentSize();
    return Node::getBoundingBox();
}

// Internal children are added through Node::doAddChild directly.
void Label::doAddChild(Node*, int, int) {}

// Left empty, so children keep the order they were added in.
void Label::sortAllChildren() {}

void Label::updateDisplayedOpacity(GLubyte parentOpacity) {
    // For example, real opacity 200 under a parent at 128 displays as 100. The result goes both
    // into the quads and to the system font sprites.
    _displayedOpacity = scaledChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode != nullptr) {
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled like opacity, then the quads are recoloured.
    _displayedColor.r = scaledChannel(_realColor.r, parentColor.r);
    _displayedColor.g = scaledChannel(_realColor.g, parentColor.g);
    _displayedColor.b = scaledChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode != nullptr) {
            _shadowNode->updateDisplayedColor(_displayedColor);
        }
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    // Only a change rewrites the quad colours, because premultiplying happens in updateColor.
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    // The system font sprites also get the mask directly.
    SpriteBatchNode::setCameraMask(mask, applyChildren);
    if (_textSprite != nullptr) {
        _textSprite->setCameraMask(mask, applyChildren);
    }
    if (_shadowNode != nullptr) {
        _shadowNode->setCameraMask(mask, applyChildren);
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // _blendFuncDirty is remembered so sprites created later also get this blend function.
    _blendFuncDirty = true;
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode != nullptr) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

// ---- drawing ----

void Label::doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Invisible labels and empty text do no update and no drawing.
    if (!_visible || _originalUTF8String.empty()) {
        return;
    }
    // A system font's sprites that the game took out of the label are made again.
    if ((_textSprite != nullptr && _textSprite->getParent() != this) ||
        (_shadowNode != nullptr && _shadowNode->getParent() != this)) {
        _contentDirty = true;
    }
    // Lazy rebuild happens here at the latest, before any transform or draw decision.
    if (_systemFontDirty || _contentDirty) {
        updateContent();
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // The transform is brought up to date even when the camera does not see the label, as long as
    // a system font sprite exists.
    const uint32_t flags =
        applyParentFlags(parentTransform, parentFlags, visibleByCamera || _textSprite != nullptr);

    // The shadow transform is rebuilt only when the shadow changed or the node's transform is
    // dirty.
    if (_shadowEnabled && _shadowBlurRadius <= 0 &&
        (_shadowDirty || (flags & FLAGS_DIRTY_MASK) != 0)) {
        // The node's transform with the position moved by the shadow offset.
        Mat4 offset = Mat4::IDENTITY;
        // Elements 12 and 13 hold the x and y translation of the column-major matrix.
        offset.m[12] = _shadowOffset.width;
        offset.m[13] = _shadowOffset.height;
        _shadowTransform = parentTransform * offset * getNodeToParentTransform();
        _shadowDirty = false;
    }

    // An atlas label the current camera does not see is not drawn.
    if (_textSprite == nullptr && !visibleByCamera) {
        return;
    }
    // The label's model-view matrix is loaded for its children's visits and restored at the end.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite != nullptr) {
        // Held across the shadow's visit, whose callbacks may empty or reset the label.
        const RefPtr<Sprite> text = _textSprite;
        // The shadow is visited first so the text draws over it.
        if (_shadowNode != nullptr) {
            _shadowNode->visit(renderer, _modelViewTransform, flags);
        }
        text->visit(renderer, _modelViewTransform, flags);
    } else {
        // Atlas text is drawn through the custom command queued by draw.
        draw(renderer, _modelViewTransform, flags);
    }
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Visibility is recomputed only when the transform changed. Otherwise the previous result is
    // reused.
    if ((flags & FLAGS_TRANSFORM_DIRTY) != 0) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }
    // The transform is stored for the callback bound in the constructor, which calls onDraw with
    // it.
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawTransformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
    // Nothing to draw when there is no atlas, or only the first page exists and it is empty.
    if (_textureAtlas == nullptr || (_extraPages.empty() && _textureAtlas->getTotalQuads() == 0)) {
        return;
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    program->use();
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);

    // Shadow pass: all pages are drawn once under the shadow transform before the text.
    if (_shadowEnabled) {
        // For TrueType, the shader takes the shadow colour in both the text and effect uniforms.
        if (_currentLabelType == LabelFontKind::TTF) {
            program->setUniformLocationWith4f(_uniformTextColor, _shadowColor4F.r, _shadowColor4F.g,
                                              _shadowColor4F.b, _shadowColor4F.a);
            program->setUniformLocationWith4f(_uniformEffectColor, _shadowColor4F.r,
                                              _shadowColor4F.g, _shadowColor4F.b, _shadowColor4F.a);
            program->setUniformsForBuiltins(_shadowTransform);
            for (Node* child : _children) {
                child->updateTransform();
            }
            drawPages();
        } else {
            // Other kinds bake colour into the quads, so colour and opacity are switched to the
            // shadow's for this pass and restored afterwards.
            const GLubyte oldOpacity = _displayedOpacity;
            const Color3B oldColor = _realColor;
            _displayedOpacity = _shadowOpacity;
            setColor(_shadowColor3B);
            program->setUniformsForBuiltins(_shadowTransform);
            for (Node* child : _children) {
                child->updateTransform();
            }
            drawPages();
            _displayedOpacity = oldOpacity;
            setColor(oldColor);
        }
    }

    // Text pass: the effect colour is sent only for outline and glow, since only their shaders
    // read it.
    if (_currentLabelType == LabelFontKind::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g,
                                          _textColorF.b, _textColorF.a);
        if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
            program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                              _effectColorF.b, _effectColorF.a);
        }
    }
    program->setUniformsForBuiltins(transform);
    // Only tagged letter sprites from getLetter update their quads.
    for (Node* child : _children) {
        if (child->getTag() >= 0) {
            child->updateTransform();
        }
    }
    drawPages();
}

void Label::drawPages() {
    // Every page draws all its quads with the program already in use.
    for (std::size_t page = 0; page < pageCount(); ++page) {
        pageBatchNode(page)->getTextureAtlas()->drawQuads();
    }
}

}  // namespace engine
