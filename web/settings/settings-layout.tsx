import { useState } from "react";
import type { HubAuthPath } from "../account";
import { Button, Icon } from "../shared/ui";
import { SettingsPaneContent } from "./pane-content";
import {
  defaultSettingsPane,
  findSettingsPane,
  settingsGroupLabel,
  type SettingsGroupId,
  type SettingsPaneId,
  type SettingsSurface,
} from "./panes";
import { SettingsNav } from "./settings-nav";
import { FRAME_TEXTS } from "./texts";

export interface SettingsLayoutProps {
  surface: SettingsSurface;
  onClose: () => void;
  onOpenLogin: (path: HubAuthPath) => void;
}

interface NavState {
  surface: SettingsSurface;
  active: SettingsPaneId;
  expanded: ReadonlySet<SettingsGroupId>;
}

function startState(surface: SettingsSurface): NavState {
  const active = defaultSettingsPane(surface);
  const group = findSettingsPane(surface, active)?.group ?? "general";
  return { surface, active, expanded: new Set([group]) };
}

/** The navigation beside the open pane. */
export function SettingsLayout({ surface, onClose, onOpenLogin }: SettingsLayoutProps) {
  const [stored, setState] = useState(() => startState(surface));
  const state = stored.surface === surface ? stored : startState(surface);
  if (state !== stored) setState(state);

  const pane =
    findSettingsPane(surface, state.active) ??
    findSettingsPane(surface, defaultSettingsPane(surface));

  const selectPane = (id: SettingsPaneId) => {
    const group = findSettingsPane(surface, id)?.group;
    setState((s) => ({
      ...s,
      active: id,
      expanded: group ? new Set([...s.expanded, group]) : s.expanded,
    }));
  };
  const toggleGroup = (group: SettingsGroupId) =>
    setState((s) => {
      const expanded = new Set(s.expanded);
      if (expanded.has(group)) expanded.delete(group);
      else expanded.add(group);
      return { ...s, expanded };
    });

  return (
    <div className="flex h-full min-h-0 w-full">
      <aside className="w-56 shrink-0 overflow-y-auto border-r border-border p-phi-3">
        <SettingsNav
          surface={surface}
          active={pane?.id ?? state.active}
          expanded={state.expanded}
          onToggleGroup={toggleGroup}
          onSelectPane={selectPane}
        />
      </aside>
      {pane ? (
        <section className="flex min-w-0 flex-1 flex-col overflow-hidden">
          <header className="sticky top-0 flex items-start justify-between gap-phi-3 border-b border-border bg-card px-phi-6 py-phi-4">
            <div className="flex flex-col">
              <h2 className="text-lg font-semibold">{pane.label}</h2>
              <p className="text-xs text-muted-foreground">
                {settingsGroupLabel(pane.group)} · {pane.label}
              </p>
            </div>
            <Button variant="ghost" size="icon" aria-label={FRAME_TEXTS.close} onClick={onClose}>
              <Icon icon="fa-xmark" />
            </Button>
          </header>
          {/* One scroll area per pane: the next pane opens at its top, not where the last one
              was left. */}
          <div key={pane.id} className="min-h-0 flex-1 overflow-y-auto px-phi-6 py-phi-4">
            <SettingsPaneContent
              pane={pane.id}
              surface={surface}
              onClose={onClose}
              onOpenLogin={onOpenLogin}
            />
          </div>
        </section>
      ) : null}
    </div>
  );
}
