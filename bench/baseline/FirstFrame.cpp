// The cold-start baseline: a bare program linking what the client links, that opens an offscreen
// SDL renderer, draws one frame of the interface's size and ends.
#include <SDL.h>

int main() {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return 1;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 5, 8, 20, 255);
    SDL_RenderClear(renderer);
    SDL_Rect panel{300, 60, 680, 620};
    SDL_SetRenderDrawColor(renderer, 26, 33, 61, 255);
    SDL_RenderFillRect(renderer, &panel);
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return 0;
}
