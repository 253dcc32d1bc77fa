#include "engine/renderer/TextureCache.h"

#include <cstdio>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {

std::string resolve(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files != nullptr ? files->resolveFullPath(path) : std::string();
}

// The entry under the key, else under the key's full path; end() when there is none.
template <class Map>
auto findByKeyOrPath(Map& textures, const std::string& key) -> decltype(textures.begin()) {
    auto found = textures.find(key);
    return found != textures.end() ? found : textures.find(resolve(key));
}

ScheduleSelector pollerSelector(void (TextureCache::*poller)(float)) {
    return static_cast<ScheduleSelector>(poller);
}

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    if (_loadingThread.joinable()) {
        waitForQuit();
    }
    removeAllTextures();
}

std::string TextureCache::getDescription() const {
    return formatString("<TextureCache | Number of textures = %d>",
                        static_cast<int>(_textures.size()));
}

void TextureCache::insertTexture(const std::string& key, RefPtr<Texture2D> texture) {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    _textures.emplace(key, std::move(texture));
}

bool TextureCache::isCached(const std::string& fullPath) {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    return _textures.find(fullPath) != _textures.end();
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = resolve(path);
    if (fullPath.empty()) {
        logMessage("TextureCache: \"%s\" not found", path.c_str());
        return nullptr;
    }
    const auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        return found->second.get();
    }

    auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
    if (!image) {
        return nullptr;
    }
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        auto made = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        if (made && made->initWithImage(image.get())) {
            // The map keeps the creation reference.
            texture = made.get();
            insertTexture(fullPath, std::move(made));
        }
    }
    return texture;
}

Texture2D* TextureCache::addImageWithKey(Image* image, const std::string& key) {
    const auto found = _textures.find(key);
    if (found != _textures.end()) {
        return found->second.get();
    }
    // The creation reference goes to the pool; the map keeps one of its own.
    Texture2D* texture = new (std::nothrow) Texture2D();
    texture = autoreleasedOrNull(texture, texture != nullptr && texture->initWithImage(image));
    if (texture != nullptr) {
        insertTexture(key, RefPtr<Texture2D>(texture));
    }
    return texture;
}

void TextureCache::addImageAsync(const std::string& path,
                                 const std::function<void(Texture2D*)>& callback) {
    const std::string fullPath = resolve(path);
    const auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        if (callback) {
            callback(found->second.get());
        }
        return;
    }

    if (!_asyncStructQueue) {
        _asyncStructQueue.reset(new (std::nothrow) RequestQueue());
        _imageInfoQueue.reset(new (std::nothrow) ResultQueue());
        if (!_asyncStructQueue || !_imageInfoQueue) {
            _asyncStructQueue.reset();
            _imageInfoQueue.reset();
            logMessage("TextureCache: no memory to load \"%s\" in the background", path.c_str());
            if (callback) {
                callback(nullptr);
            }
            return;
        }
        _needQuit = false;
        try {
            _loadingThread = std::thread(&TextureCache::loadImage, this);
        } catch (const std::system_error& error) {
            _asyncStructQueue.reset();
            _imageInfoQueue.reset();
            logMessage("TextureCache: the loader thread cannot start: %s", error.what());
            if (callback) {
                callback(nullptr);
            }
            return;
        }
    }

    // Every request arms the poller, not only the first of a run: one unscheduled meanwhile
    // (everything of the scheduler is, at times) would leave this and every later load
    // undelivered. Arming it again only keeps its interval.
    Director::getInstance()->getScheduler()->scheduleRepeatForever(
        pollerSelector(&TextureCache::addImageAsyncCallBack), this, 0, false);
    ++_asyncRefCount;

    auto request = std::make_unique<AsyncStruct>();
    request->filename = fullPath;
    request->callback = callback;
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue->push_back(std::move(request));
    }
    _sleepCondition.notify_one();
}

void TextureCache::loadImage() {
    for (;;) {
        std::unique_ptr<AsyncStruct> request;
        {
            std::unique_lock<std::mutex> lock(_asyncStructQueueMutex);
            _sleepCondition.wait(lock, [this] { return _needQuit || !_asyncStructQueue->empty(); });
            if (_asyncStructQueue->empty()) {
                break;
            }
            request = std::move(_asyncStructQueue->front());
            _asyncStructQueue->pop_front();
        }

        auto result = std::make_unique<ImageInfo>();
        const std::string fullPath = request->filename;
        result->asyncStruct = std::move(request);

        result->sharesTexture = isCached(fullPath);
        if (!result->sharesTexture) {
            // A decoded image of the same file still waiting is enough: the later one takes its
            // texture from the map.
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            for (const auto& waiting : *_imageInfoQueue) {
                if (waiting->image && waiting->asyncStruct->filename == fullPath) {
                    result->sharesTexture = true;
                    break;
                }
            }
        }
        if (!result->sharesTexture) {
            auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
            if (image && image->initWithImageFileThreadSafe(fullPath)) {
                result->image = std::move(image);
            }
        }

        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _imageInfoQueue->push_back(std::move(result));
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    if (!_imageInfoQueue) {
        return;
    }
    const ImageInfo* front = nullptr;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue->empty()) {
            return;
        }
        front = _imageInfoQueue->front().get();
    }

    // The texture enters the map before its result leaves the queue: the loader, which looks for
    // either, never decodes the file once more in between. The loader only reads a waiting
    // result, and only this thread takes one out.
    const std::string& fullPath = front->asyncStruct->filename;
    Texture2D* texture = nullptr;
    const auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        // Loaded meanwhile (or decoded twice): the cached texture is handed on.
        texture = found->second.get();
    } else if (front->image) {
        texture = addImageWithKey(front->image.get(), fullPath);
    }
    std::unique_ptr<ImageInfo> result;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        result = std::move(_imageInfoQueue->front());
        _imageInfoQueue->pop_front();
    }

    std::unique_ptr<AsyncStruct> request = std::move(result->asyncStruct);
    if (texture == nullptr && result->sharesTexture && request->callback) {
        // The texture this request was to share has been removed since: the file goes back to
        // the loader, which decodes it now.
        {
            std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
            _asyncStructQueue->push_back(std::move(request));
        }
        _sleepCondition.notify_one();
        return;
    }
    // The image goes with the result.
    result.reset();

    --_asyncRefCount;
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->unschedule(
            pollerSelector(&TextureCache::addImageAsyncCallBack), this);
    }
    // Last, touching nothing of the cache afterwards: the callback may end it (a restart of the
    // Director does) or stop its loader.
    if (request->callback) {
        request->callback(texture);
    }
}

void TextureCache::unbindImageAsync(const std::string& filename) {
    if (!_imageInfoQueue) {
        return;
    }
    const std::string fullPath = resolve(filename);
    // Let go once the lock is given up: what a callback holds may call back into the cache.
    std::function<void(Texture2D*)> unbound;
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (const auto& result : *_imageInfoQueue) {
        if (result->asyncStruct->filename == fullPath) {
            unbound.swap(result->asyncStruct->callback);
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    if (!_imageInfoQueue) {
        return;
    }
    // Let go once the lock is given up: what a callback holds may call back into the cache.
    std::vector<std::function<void(Texture2D*)>> unbound;
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (const auto& result : *_imageInfoQueue) {
        unbound.push_back(std::move(result->asyncStruct->callback));
        result->asyncStruct->callback = nullptr;
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    const auto found = findByKeyOrPath(_textures, key);
    return found != _textures.end() ? found->second.get() : nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    const auto found = findByKeyOrPath(_textures, key);
    if (found == _textures.end()) {
        return;
    }
    // Let go once the lock is given up, so that the texture's destructor never runs under it.
    const RefPtr<Texture2D> texture = std::move(found->second);
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures.erase(found);
    }
}

void TextureCache::removeAllTextures() {
    // Let go once the lock is given up, so that no texture's destructor runs under it.
    std::unordered_map<std::string, RefPtr<Texture2D>> textures;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        textures.swap(_textures);
    }
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (!_loadingThread.joinable()) {
        return;
    }
    _loadingThread.join();
    // Requests and results not delivered are dropped, here on the main thread that made their
    // callbacks, and last, once the cache is in order again: what a callback holds may call back
    // into it. The poller has nothing more to do and must not outlive the cache.
    const std::unique_ptr<RequestQueue> requests = std::move(_asyncStructQueue);
    const std::unique_ptr<ResultQueue> results = std::move(_imageInfoQueue);
    if (_asyncRefCount > 0) {
        _asyncRefCount = 0;
        Director* director = Director::getExistingInstance();
        if (director != nullptr && director->getScheduler() != nullptr) {
            director->getScheduler()->unschedule(
                pollerSelector(&TextureCache::addImageAsyncCallBack), this);
        }
    }
}

std::string TextureCache::dumpDebugInfo() const {
    std::string info;
    unsigned long totalBytes = 0;
    char line[4096];
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second.get();
        const unsigned long bpp = texture->getBitsPerPixelForFormat();
        const unsigned long width = static_cast<unsigned long>(texture->getPixelsWide());
        const unsigned long height = static_cast<unsigned long>(texture->getPixelsHigh());
        const unsigned long bits = width * height * bpp;
        totalBytes += bits >> 3;
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), width, height,
                      static_cast<long>(bpp), bits >> 13);
        info += line;
    }
    std::snprintf(line, sizeof line,
                  "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), totalBytes / 1024,
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

}  // namespace engine
