// The offer of the anonymous stash to the account that signs in.
import { useCallback, useEffect } from "react";
import { create } from "zustand";
import { useAuthStore } from "../../account";
import { TemplateApi, TextShortcutApi } from "./api";
import { localLibrary, type LocalLibrary } from "./local-library";
import {
  markStashDeclined,
  markStashPromoted,
  planStashMerge,
  type LocalLibrarySnapshot,
} from "./snapshot";

export interface LibraryPrompt {
  userId: string;
  templateCount: number;
  shortcutCount: number;
}

export interface LibraryPromptState {
  status: "idle" | "running" | "ready";
  /** Bumped so that the lists read again after an upload. */
  epoch: number;
  prompt: LibraryPrompt | null;
  setStatus: (status: LibraryPromptState["status"]) => void;
  setPrompt: (prompt: LibraryPrompt | null) => void;
  bump: () => void;
}

export const LibraryPromptStore = create<LibraryPromptState>()((set) => ({
  status: "idle",
  epoch: 0,
  prompt: null,
  setStatus: (status) => set({ status }),
  setPrompt: (prompt) => set({ prompt }),
  bump: () => set(({ epoch }) => ({ epoch: epoch + 1 })),
}));

export const useLibraryPromptStore = LibraryPromptStore;

export type PromotionResult =
  | { status: "declined" }
  | { status: "noop" }
  | { status: "needs-confirmation"; templateCount: number; shortcutCount: number }
  | { status: "promoted"; uploadedTemplates: number; uploadedShortcuts: number };

export interface PromotionOptions {
  userId: string;
  confirmed: boolean;
  decline?: boolean;
  library?: LocalLibrary;
  templates?: Pick<typeof TemplateApi, "list" | "create">;
  shortcuts?: Pick<typeof TextShortcutApi, "list" | "create">;
}

const inFlight = new Map<string, Promise<PromotionResult>>();

/** A plain run (neither confirmed nor a decline) shares the one running for the same user. */
export function promoteLocalLibrary(options: PromotionOptions): Promise<PromotionResult> {
  const plain = !options.confirmed && !options.decline;
  if (!plain) return runPromotion(options);
  const running = inFlight.get(options.userId);
  if (running) return running;
  const run = runPromotion(options).finally(() => inFlight.delete(options.userId));
  inFlight.set(options.userId, run);
  return run;
}

async function runPromotion({
  userId,
  confirmed,
  decline,
  library = localLibrary,
  templates = TemplateApi,
  shortcuts = TextShortcutApi,
}: PromotionOptions): Promise<PromotionResult> {
  const snapshot = await library.load();
  if (decline) {
    await library.update((s) => markStashDeclined(s, userId));
    return { status: "declined" };
  }
  let accountTemplates;
  let accountShortcuts;
  try {
    [accountTemplates, accountShortcuts] = await Promise.all([templates.list(), shortcuts.list()]);
  } catch {
    return { status: "noop" };
  }
  const plan = planStashMerge(snapshot, userId, accountTemplates, accountShortcuts);
  if (plan.action === "noop") return { status: "noop" };
  if (plan.action === "mark-cleared") {
    await library.update((s) => markStashPromoted(s, userId, [], []));
    return { status: "promoted", uploadedTemplates: 0, uploadedShortcuts: 0 };
  }
  if (plan.action === "confirm" && !confirmed) {
    return {
      status: "needs-confirmation",
      templateCount: plan.templates.length,
      shortcutCount: plan.shortcuts.length,
    };
  }
  const failedTemplates: string[] = [];
  const failedShortcuts: string[] = [];
  let uploadedTemplates = 0;
  let uploadedShortcuts = 0;
  for (const t of plan.templates) {
    try {
      await templates.create({
        name: t.name,
        description: t.description,
        content: t.content,
        documentType: t.documentType,
        aiInstructions: t.aiInstructions,
      });
      uploadedTemplates += 1;
    } catch {
      failedTemplates.push(t.id);
    }
  }
  for (const s of plan.shortcuts) {
    try {
      await shortcuts.create({ name: s.name, aliases: s.aliases, content: s.content });
      uploadedShortcuts += 1;
    } catch {
      failedShortcuts.push(s.id);
    }
  }
  await library.update((s: LocalLibrarySnapshot) =>
    markStashPromoted(s, userId, failedTemplates, failedShortcuts),
  );
  return { status: "promoted", uploadedTemplates, uploadedShortcuts };
}

/** Runs at each sign-in (main window) and holds the question until the user answers. */
export function useLocalLibraryPromotion() {
  const signedIn = useAuthStore((s) => s.isAuthenticated);
  const userId = useAuthStore((s) => (s.isAuthenticated ? (s.user?.id ?? null) : null));
  const workspaceId = useAuthStore((s) => s.user?.workspaceId ?? null);
  const prompt = useLibraryPromptStore((s) => s.prompt);

  useEffect(() => {
    const store = LibraryPromptStore.getState();
    if (!signedIn || !userId) {
      store.setPrompt(null);
      store.setStatus("idle");
      return;
    }
    let current = true;
    store.setStatus("running");
    void promoteLocalLibrary({ userId, confirmed: false })
      .catch((): PromotionResult => ({ status: "noop" }))
      .then((result) => {
        if (!current) return;
        const state = LibraryPromptStore.getState();
        if (result.status === "needs-confirmation") {
          state.setPrompt({
            userId,
            templateCount: result.templateCount,
            shortcutCount: result.shortcutCount,
          });
        } else {
          state.setPrompt(null);
          if (result.status === "promoted") state.bump();
        }
        state.setStatus("ready");
      });
    return () => {
      current = false;
    };
  }, [signedIn, userId, workspaceId]);

  const answer = useCallback(async (confirmed: boolean) => {
    const asked = LibraryPromptStore.getState().prompt;
    if (!asked) return;
    LibraryPromptStore.getState().setPrompt(null);
    const result = await promoteLocalLibrary({
      userId: asked.userId,
      confirmed,
      decline: !confirmed,
    }).catch((): PromotionResult => ({ status: "noop" }));
    const state = LibraryPromptStore.getState();
    if (result.status === "promoted") state.bump();
    state.setStatus("ready");
  }, []);

  const confirm = useCallback(() => answer(true), [answer]);
  const decline = useCallback(() => answer(false), [answer]);
  return { prompt, confirm, decline };
}
