#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/LabelProtocol.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontDefinition.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/TTFConfig.h"

namespace engine {

class Sprite;

enum class LabelFontKind {
    TTF = 0,
    BMFONT = 1,
    CHARMAP = 2,
    SYSTEM_FONT = 3,
};

enum class LabelEffect {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    /// Only as an argument of disableEffect.
    ALL = 4,
};

/// The text node. A TrueType label is its own sprite batch node: every visible letter is one
/// quad in the texture atlas of the batch node of its atlas page (the label itself for page 0,
/// a child batch node for each further page), all drawn by one custom command. A system-font
/// label holds a child sprite with the text rasterised whole by the platform, and a second one
/// for its shadow. Layout is lazy: setters mark the label dirty, and the next visit or size query
/// lays it out once.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    /// One per UTF-16 code unit of the laid-out text.
    struct LetterRecord {
        FontLetterDefinition def;
        /// Top-left corner of the glyph, points.
        Vec2 position;
        Size contentSize;
        int atlasIndex = 0;
    };

    /// Null (with a log line) when the file does not exist or the font cannot be made; the size
    /// is truncated to whole points.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath,
                                float fontSize, const Size& dimensions = Size(0.0f, 0.0f),
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithSystemFont(const std::string& text, const std::string& font,
                                       float fontSize, const Size& dimensions = Size(0.0f, 0.0f),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    ~Label() override;

    /// "<Label | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;

    // ---- fonts ----
    /// False (after reset, back to the system font) when the font cannot be made.
    virtual bool setTTFConfig(TTFConfig ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    /// A bitmap font from its .fnt description; the image offset is in pixels. False (after
    /// reset, back to the system font) when the font cannot be made.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath,
                                   const Vec2& imageOffset = Vec2(0.0f, 0.0f));
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    /// A character map from a grid image file, cell size and start character; false (after
    /// reset) when it cannot be made.
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                            int startCharMap);
    /// The same from a grid texture.
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    /// The same from a character-map property list.
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    /// The definition is used unchanged by later system-font rasterisations.
    virtual void setFontDefinition(const FontDefinition& textDefinition);

    // ---- text ----
    /// Invalid UTF-8 keeps the previous text (with a log line).
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }

    // ---- box and alignment ----
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);

    // ---- colours and effects ----
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255),
                              const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    /// GLOW, then OUTLINE, then SHADOW.
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);

    // ---- node ----
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using Node::setScale;
    float getScaleX() const override;
    float getScaleY() const override;
    /// Lays the label out first when it is dirty.
    const Size& getContentSize() const override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

    /// Lays the label out now (also rasterises the system-font text).
    virtual void updateContent();
    /// A sprite that moves the letter's quad; null for a system-font label, an index past the
    /// laid-out letters, or a letter without an image.
    virtual Sprite* getLetter(int letterIndex);
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false,
                              bool useA8Shader = false);

protected:
    using SpriteBatchNode::doAddChild;
    /// A label takes no children from outside; its own go through the node's part.
    void doAddChild(Node* child, int localZOrder, int tag) override;
    void doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
          bool useA8Shader = false);

    void updateColor() override;
    virtual void layoutLetters();
    virtual void updateShaderProgram();

    /// Back to the system font "Helvetica" 12 without effects or children.
    void reset();
    /// The shared part of the setCharMap forms: the atlas from the cache, or null.
    bool setCharMapAtlas(FontAtlas* atlas);
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    /// Writes the quad of every laid-out letter into the atlas of its page's batch node.
    void writeLetterQuads();
    /// The custom command's body.
    void onDraw(const Mat4& transform, bool transformUpdated);
    /// The shared part of the two create functions.
    void setDimensionsInternal(float width, float height);

    // Layout (letter placement, line breaking and alignment).
    void countLines();
    bool computeKernings(const std::u16string& text);
    bool recordLetter(const Vec2& point, const FontLetterDefinition& letterDefinition,
                      int spriteIndex);
    bool recordPlaceholder(int spriteIndex);
    bool placeLetters();
    bool breakLines();
    bool alignLines();
    /// The kerning of code unit i, 0 without a kerning array.
    int kerningAt(int index) const;

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    LabelFontKind _currentLabelType = LabelFontKind::SYSTEM_FONT;
    /// The batch node of atlas page n: the label itself for page 0.
    SpriteBatchNode* pageBatchNode(std::size_t page) {
        return page == 0 ? this : _extraPages[page - 1].get();
    }
    std::size_t pageCount() const { return _extraPages.size() + 1; }
    void drawPages();

    // The label's own parts are its children too, so the game can take them out (say, by
    // emptying the label); the label holds them, and so never reaches one that was freed.
    /// The batch nodes of pages 1 and on.
    std::vector<RefPtr<SpriteBatchNode>> _extraPages;
    FontAtlas* _fontAtlas;
    std::vector<LetterRecord> _lettersInfo;
    TTFConfig _fontConfig;
    /// The label's own copy of the configuration's custom glyphs.
    std::string _fontConfigCustomGlyphs;
    RefPtr<Sprite> _textSprite;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    RefPtr<Sprite> _reusedLetter;
    Rect _reusedRect;
    int _limitShowCount = 0;
    float _additionalKerning = 0.0f;
    float _commonLineHeight = 0.0f;
    bool _lineBreakWithoutSpaces = false;
    std::unique_ptr<int[]> _horizontalKernings;
    int _horizontalKerningsCount = 0;
    float _maxLineWidth = 0.0f;
    Size _labelDimensions = Size(0.0f, 0.0f);
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    int _currNumLines = -1;
    std::u16string _utf16Text;
    std::string _originalUTF8String;
    float _bmfontScale = 1.0f;
    bool _useDistanceField;
    bool _useA8Shader;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B(0, 0, 0, 0);
    Color4F _effectColorF = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    CustomCommand _customCommand{this};
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset = Size(0.0f, 0.0f);
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform = Mat4::IDENTITY;
    Color4F _shadowColor4F = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    Color3B _shadowColor3B = Color3B(0, 0, 0);
    GLubyte _shadowOpacity = 0;
    RefPtr<Sprite> _shadowNode;
    int _outlineSize = 0;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F::WHITE;
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;
    /// What the queued custom command draws with.
    Mat4 _drawTransform = Mat4::IDENTITY;
    bool _drawTransformUpdated = false;
};

}  // namespace engine
