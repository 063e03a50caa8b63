import { useLocation, useNavigate } from "react-router";
import { DARK_SCHEME_QUERY, useThemeStore } from "../../shared/platform";
import { isNavItemActive, MAIN_NAV_ITEMS, SETTINGS_NAV_ITEM } from "../router/navigation";
import { useMediaQuery } from "../../shared/platform";
import { cn } from "../../shared/ui";
import { Logo } from "../../shared/ui";
import { AccountBlock, type AccountUser, type AuthFlow } from "./account-block";
import { buildLabel } from "./build-info";
import { SidebarNavButton } from "./sidebar-nav-button";

export interface SidebarProps {
  collapsed: boolean;
  settingsOpen: boolean;
  onOpenSettings?: () => void;
  startHubFlow?: (flow: AuthFlow) => void;
  user?: AccountUser | null;
  onLogout?: () => void;
}

export function Sidebar({
  collapsed,
  settingsOpen,
  onOpenSettings,
  startHubFlow,
  user,
  onLogout,
}: SidebarProps) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const theme = useThemeStore((s) => s.theme);
  const systemDark = useMediaQuery(DARK_SCHEME_QUERY);
  const dark = theme === "dark" || (theme === "system" && systemDark);
  const settingsActive = settingsOpen || isNavItemActive(SETTINGS_NAV_ITEM, pathname);

  return (
    <aside
      className={cn(
        "sticky top-0 flex h-dvh shrink-0 flex-col gap-phi-4 bg-sidebar py-phi-4 text-sidebar-foreground transition-[width] duration-200",
        collapsed ? "w-16 px-phi-2" : "w-60 px-phi-3",
      )}
    >
      <div className={cn("flex h-10 items-center", collapsed ? "justify-center" : "px-phi-2")}>
        {collapsed ? (
          <span
            aria-label="Vantrel Orvane"
            className="flex h-9 w-9 items-center justify-center rounded-phi bg-primary font-serif text-lg font-bold text-primary-foreground"
          >
            V
          </span>
        ) : (
          <Logo size={19} mode={dark ? "dark" : "light"} product="Orvane" />
        )}
      </div>

      <nav className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto" aria-label="Navigation">
        {MAIN_NAV_ITEMS.map((item) => (
          <SidebarNavButton
            key={item.path}
            item={item}
            active={isNavItemActive(item, pathname)}
            collapsed={collapsed}
            onClick={() => navigate(item.path)}
          />
        ))}
        <SidebarNavButton
          item={SETTINGS_NAV_ITEM}
          active={settingsActive}
          collapsed={collapsed}
          onClick={() => (onOpenSettings ? onOpenSettings() : navigate(SETTINGS_NAV_ITEM.path))}
        />
      </nav>

      <div className="flex flex-col gap-phi-3">
        <AccountBlock
          collapsed={collapsed}
          onStartAuth={startHubFlow}
          user={user}
          onLogout={onLogout}
        />
        {collapsed ? null : (
          <p className="select-text px-phi-2 text-[10px] text-muted-foreground">{buildLabel()}</p>
        )}
      </div>
    </aside>
  );
}
