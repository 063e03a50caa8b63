import type { Theme } from "../shared/platform";
import type { SettingsSurface } from "./panes";

export interface ThemeOption {
  value: Theme;
  label: string;
  icon: string;
}

export function themeOptions(surface: SettingsSurface): ThemeOption[] {
  return [
    { value: "light", label: "Clair", icon: "fa-sun" },
    { value: "dark", label: "Sombre", icon: "fa-moon" },
    { value: "system", label: "Système", icon: surface === "mobile" ? "fa-mobile" : "fa-desktop" },
  ];
}

export const THEME_OPTIONS: readonly ThemeOption[] = themeOptions("desktop");

export interface LanguageOption {
  code: string;
  label: string;
}

export const LANGUAGE_OPTIONS: readonly LanguageOption[] = [
  { code: "fr-FR", label: "Français" },
  { code: "en-US", label: "English" },
  { code: "de-DE", label: "Deutsch" },
  { code: "es-ES", label: "Español" },
];

// Stored by earlier versions; offered only while it is still the stored value.
const BRITISH_ENGLISH: LanguageOption = { code: "en-GB", label: "English (UK)" };

export function languageOptionsFor(stored: string): LanguageOption[] {
  return stored === BRITISH_ENGLISH.code
    ? [...LANGUAGE_OPTIONS, BRITISH_ENGLISH]
    : [...LANGUAGE_OPTIONS];
}

export function languageLabel(code: string): string {
  return languageOptionsFor(code).find((o) => o.code === code)?.label ?? code;
}
