// The home page: the dictation and consultation workspaces of "/". The page itself is in
// pages.ts, loaded on demand.
export { COLLAPSE_MAX, foldAfter, modeCardStyles, wheelPixels } from "./mode-card-collapse";
export { MODE_EXAMPLES, stageLabels } from "./texts";
