#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class Image;
class Texture2D;

/// One texture per image file, keyed by the file's full path, so that everything naming the same
/// file shares one GL texture. Owned by the Director. Images load on the main thread, or on a
/// loader thread whose results become textures on the main thread, one per frame.
///
/// Every public operation runs on the main thread. The loader thread only decodes: it takes
/// requests under the request mutex, hands results over under the result mutex, and looks into
/// the texture map only under the map mutex, which the main thread holds for every change of the
/// map. The loader thread ends when the cache goes or waitForQuit is called. Exit ends neither (the
/// Director is not destroyed by it), so a loader may still decode while the process exits; it then
/// uses only the cache, the file utilities, the image decoders and the log, none of which exit
/// destroys.
class TextureCache : public Ref {
public:
    /// One asynchronous request: the full path and who wants the texture (may be empty).
    struct AsyncStruct {
        std::string filename;
        std::function<void(Texture2D*)> callback;
    };

    TextureCache();
    /// Stops the loader thread when it runs, then releases every texture.
    ~TextureCache() override;

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    virtual std::string getDescription() const;

    /// The texture of the file, loaded on first use; null when the file is not found or does not
    /// become a texture. The cache holds the texture; the caller retains it to keep it.
    Texture2D* addImage(const std::string& path);
    /// The texture under the key, or a new one made from the image, kept under the key and also
    /// autoreleased; null when no texture can be made.
    Texture2D* addImageWithKey(Image* image, const std::string& key);

    /// Loads the file on the loader thread; the callback gets the texture (null when the file
    /// does not become one) on the main thread in a later frame, or at once when the file is
    /// cached already. Every request is delivered, whatever was unscheduled or waited for before
    /// it; a texture removed from the cache before delivery is loaded again for a request that
    /// was to share it. The callback may destroy the cache or stop its loader.
    virtual void addImageAsync(const std::string& path,
                               const std::function<void(Texture2D*)>& callback);
    /// The first decoded, undelivered result of the file will call no callback.
    virtual void unbindImageAsync(const std::string& filename);
    /// No decoded, undelivered result will call its callback.
    virtual void unbindAllImageAsync();

    /// The texture under the key, else under the key's full path; null when there is none.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// Releases the texture under the key, else under its full path.
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();

    /// Lets the loader thread finish the requests it has and waits for it to end; results not
    /// delivered by then are dropped without calling their callbacks.
    void waitForQuit();

    /// One line per texture (name, reference count, GL name, size, bits per pixel, kilobytes)
    /// and a total line.
    std::string dumpDebugInfo() const;

private:
    struct ImageInfo {
        std::unique_ptr<AsyncStruct> asyncStruct;
        RefPtr<Image> image;  // null when nothing was decoded
        /// Not decoded since the texture was cached, or an image of the file waited already.
        bool sharesTexture = false;
    };
    using RequestQueue = std::deque<std::unique_ptr<AsyncStruct>>;
    using ResultQueue = std::deque<std::unique_ptr<ImageInfo>>;

    /// The loader thread's loop.
    void loadImage();
    /// Turns one decoded result into a texture; scheduled while requests are outstanding.
    void addImageAsyncCallBack(float dt);
    /// Whether the map holds the full path; safe on the loader thread.
    bool isCached(const std::string& fullPath);
    /// Puts a texture into the map under the key.
    void insertTexture(const std::string& key, RefPtr<Texture2D> texture);

    std::thread _loadingThread;
    // Created on the first asynchronous request; waitForQuit deletes them once the loader ends.
    std::unique_ptr<RequestQueue> _asyncStructQueue;
    std::unique_ptr<ResultQueue> _imageInfoQueue;
    // Guards the request queue and the quit flag; the loader sleeps on the condition with it, so
    // a request or quit made while it is about to sleep still wakes it.
    std::mutex _asyncStructQueueMutex;
    std::mutex _imageInfoMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    // Guards changes of the map against the loader's look-ups.
    std::mutex _texturesMutex;
    std::unordered_map<std::string, RefPtr<Texture2D>> _textures;
};

}  // namespace engine
