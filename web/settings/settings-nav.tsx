import { cn, Icon } from "../shared/ui";
import {
  panesInGroup,
  SETTINGS_GROUPS,
  settingsGroupSummary,
  type SettingsGroupId,
  type SettingsPaneId,
  type SettingsSurface,
} from "./panes";
import { FRAME_TEXTS } from "./texts";

export interface SettingsNavProps {
  surface: SettingsSurface;
  active: SettingsPaneId;
  expanded: ReadonlySet<SettingsGroupId>;
  onToggleGroup: (group: SettingsGroupId) => void;
  onSelectPane: (pane: SettingsPaneId) => void;
}

export function SettingsNav({
  surface,
  active,
  expanded,
  onToggleGroup,
  onSelectPane,
}: SettingsNavProps) {
  return (
    <nav aria-label={FRAME_TEXTS.navLabel} className="flex flex-col gap-phi-2">
      <h2 className="px-phi-2 text-lg font-semibold">{FRAME_TEXTS.title}</h2>
      {SETTINGS_GROUPS.map((group) => {
        const panes = panesInGroup(surface, group.id);
        if (panes.length === 0) return null;
        const open = expanded.has(group.id);
        return (
          <div key={group.id} className="flex flex-col gap-0.5">
            <button
              type="button"
              aria-expanded={open}
              onClick={() => onToggleGroup(group.id)}
              className="flex items-center gap-phi-2 rounded-phi-md px-phi-2 py-1.5 text-sm font-semibold hover:bg-accent"
            >
              <Icon icon={group.icon} />
              <span className="flex-1 text-left">{group.label}</span>
              <Icon icon={open ? "fa-chevron-down" : "fa-chevron-right"} className="text-xs" />
            </button>
            {open ? (
              panes.map((pane) => (
                <button
                  key={pane.id}
                  type="button"
                  aria-current={pane.id === active ? "page" : undefined}
                  onClick={() => onSelectPane(pane.id)}
                  className={cn(
                    "rounded-phi-md py-1.5 pl-phi-6 pr-phi-2 text-left text-sm",
                    pane.id === active
                      ? "bg-primary/10 font-medium text-primary"
                      : "hover:bg-accent",
                  )}
                >
                  {pane.label}
                </button>
              ))
            ) : (
              <p className="truncate pl-phi-6 pr-phi-2 text-xs text-muted-foreground">
                {settingsGroupSummary(surface, group.id)}
              </p>
            )}
          </div>
        );
      })}
      {surface === "web" ? (
        <p className="px-phi-2 pt-phi-2 text-xs text-muted-foreground">{FRAME_TEXTS.webNote}</p>
      ) : null}
    </nav>
  );
}
