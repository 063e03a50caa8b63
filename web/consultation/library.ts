import { useEffect, useMemo } from "react";
import { useTemplates, useTextShortcuts, type Template, type TextShortcut } from "../workspace";
import type { AmbientTemplate, TextShortcutPair } from "./models";
import { isAmbientWidgetPage } from "./widget-page";

// The last lists a view loaded, for the controller's calls outside React.
let templatesSeen: AmbientTemplate[] = [];
let shortcutsSeen: TextShortcutPair[] = [];

export function toAmbientTemplate(t: Template): AmbientTemplate {
  return {
    id: t.id,
    name: t.name,
    content: t.content,
    description: t.description,
    aiInstructions: t.aiInstructions,
    isDefault: t.isDefault,
  };
}

export function toShortcutPair(s: TextShortcut): TextShortcutPair {
  return { trigger: s.name, expansion: s.content };
}

/** The account's templates for the consultation's model choice; loads the shortcuts with them. */
export function useAmbientTemplates(): AmbientTemplate[] {
  // The stash's promotion at sign-in runs in the main window only; the widget reads the lists.
  const options = { awaitPromotion: !isAmbientWidgetPage() };
  const { templates } = useTemplates(options);
  const { shortcuts } = useTextShortcuts(options);
  const list = useMemo(() => templates.map(toAmbientTemplate), [templates]);
  const pairs = useMemo(() => shortcuts.map(toShortcutPair), [shortcuts]);
  useEffect(() => {
    templatesSeen = list;
  }, [list]);
  useEffect(() => {
    shortcutsSeen = pairs;
  }, [pairs]);
  return list;
}

/** The same list outside React. */
export function currentAmbientTemplates(): AmbientTemplate[] {
  return templatesSeen;
}

export function currentTextShortcuts(): TextShortcutPair[] {
  return shortcutsSeen;
}
