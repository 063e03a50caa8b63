// What the page knows of where it runs: the device, the desktop shell and the system it was
// built for, the theme, media queries.
export {
  currentDeviceKind,
  DESKTOP_BRIDGE_PROPERTY,
  FeatureFlags,
  isDesktopShell,
  isMobileWeb,
  type DeviceKind,
} from "./device";
export {
  DARK_SCHEME_QUERY,
  resolveTheme,
  THEME_STORAGE_KEY,
  ThemeStore,
  useThemeClass,
  useThemeStore,
  type Theme,
  type ThemeState,
} from "./theme";
export { REDUCED_MOTION_QUERY, useMediaQuery } from "./use-media-query";
export { getAppInfo, getPlatform } from "./app-info";
