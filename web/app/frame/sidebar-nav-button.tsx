import { cn } from "../../shared/ui";
import { Icon } from "../../shared/ui";
import type { NavItem } from "../router/navigation";

export interface SidebarNavButtonProps {
  item: NavItem;
  active: boolean;
  collapsed: boolean;
  onClick: () => void;
}

export function SidebarNavButton({ item, active, collapsed, onClick }: SidebarNavButtonProps) {
  return (
    <button
      type="button"
      // A tooltip over a label already shown only covers the next item (and takes its click).
      title={collapsed ? item.label : undefined}
      aria-label={collapsed ? item.label : undefined}
      aria-current={active ? "page" : undefined}
      onClick={onClick}
      // Short windows (the main window's smallest is 494 px high) take the slightly lower rows
      // so the whole navigation fits without a scroll bar.
      className={cn(
        "flex min-h-11 w-full items-center gap-phi-3 rounded-phi-md px-phi-3 text-sm transition-colors [@media(max-height:560px)]:min-h-10",
        collapsed && "justify-center px-0",
        active
          ? "bg-brand-soft font-semibold text-brand"
          : "text-muted-foreground hover:bg-secondary hover:text-foreground",
      )}
    >
      <Icon icon={item.icon} className="text-base" />
      {collapsed ? null : <span className="truncate">{item.label}</span>}
    </button>
  );
}
