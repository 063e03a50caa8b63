import { cn, Icon } from "../../shared/ui";
import { HOME_PANEL_TEXTS, WORKSPACE_TABS, type WorkspaceTab } from "./texts";

export interface WorkspaceTabsProps {
  active: WorkspaceTab;
  onChange: (tab: WorkspaceTab) => void;
}

/** The home page's workspaces on computers: each tab with its subtitle. */
export function HomeWorkspaceTabs(props: WorkspaceTabsProps) {
  return <TabList {...props} withSubtitles />;
}

/** The phones' tab list of the home workspaces. */
export function WorkspaceTabs(props: WorkspaceTabsProps) {
  return <TabList {...props} withSubtitles={false} />;
}

function TabList({
  active,
  onChange,
  withSubtitles,
}: WorkspaceTabsProps & { withSubtitles: boolean }) {
  return (
    <div
      role="tablist"
      aria-label={HOME_PANEL_TEXTS.workspaceLabel}
      className="flex gap-phi-2 rounded-phi-lg bg-muted p-1"
    >
      {WORKSPACE_TABS.map((tab) => (
        <button
          key={tab.id}
          type="button"
          role="tab"
          id={`workspace-tab-${tab.id}`}
          aria-controls={`workspace-panel-${tab.id}`}
          aria-selected={active === tab.id}
          onClick={() => onChange(tab.id)}
          className={cn(
            "flex flex-1 items-center gap-phi-2 rounded-phi-md px-phi-3 py-phi-2 text-left",
            active === tab.id
              ? "bg-background font-semibold shadow-sm"
              : "text-muted-foreground hover:text-foreground",
            withSubtitles ? "" : "justify-center py-1 text-sm",
          )}
        >
          <Icon icon={tab.icon} />
          <span className="flex min-w-0 flex-col">
            <span>{tab.title}</span>
            {withSubtitles ? (
              <span className="truncate text-xs font-normal text-muted-foreground">
                {tab.subtitle}
              </span>
            ) : null}
          </span>
        </button>
      ))}
    </div>
  );
}
