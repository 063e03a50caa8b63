import { useEffect } from "react";
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedStorage } from "../persisted-storage";

export type Theme = "system" | "light" | "dark";
export type ResolvedTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "orvane-theme";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export interface ThemeState {
  theme: Theme;
  setTheme: (theme: Theme) => void;
}

export const ThemeStore = create<ThemeState>()(
  persist(
    (set) => ({
      theme: "system",
      setTheme: (theme) => set({ theme }),
    }),
    {
      name: THEME_STORAGE_KEY,
      version: 0,
      storage: persistedStorage<Pick<ThemeState, "theme">>(),
      partialize: (state) => ({ theme: state.theme }),
    },
  ),
);

/** The same store, named as a hook for components. */
export const useThemeStore = ThemeStore;

export function systemPrefersDark(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(DARK_SCHEME_QUERY).matches
    : false;
}

export function resolveTheme(theme: Theme): ResolvedTheme {
  if (theme === "system") return systemPrefersDark() ? "dark" : "light";
  return theme;
}

function applyThemeClass(resolved: string) {
  const root = document.documentElement.classList;
  root.remove("light", "dark");
  root.add(resolved);
}

/**
 * Keeps the root element's `light`/`dark` class in step with the chosen theme and the system,
 * and with a theme chosen in another window (the floating windows follow the main one's choice).
 */
export function useThemeClass(): void {
  const theme = useThemeStore((s) => s.theme);

  useEffect(() => {
    const reread = (event: StorageEvent) => {
      if (event.key === THEME_STORAGE_KEY) void ThemeStore.persist.rehydrate();
    };
    window.addEventListener("storage", reread);
    return () => window.removeEventListener("storage", reread);
  }, []);

  useEffect(() => {
    applyThemeClass(resolveTheme(theme));
  }, [theme]);

  useEffect(() => {
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const follow = (event: MediaQueryListEvent) =>
      applyThemeClass(event.matches ? "dark" : "light");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);
}
