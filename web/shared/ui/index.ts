export { cn } from "./cn";
export { normalizeIconClasses } from "./icons";
export { Icon, type IconProps } from "./icon";
export {
  toast,
  ToastStore,
  useToastStore,
  type QueuedToast,
  type Toast,
  type ToastAction,
  type ToastState,
} from "./toast";
export { Toaster } from "./toaster";
export {
  ConfirmDialog,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  type ConfirmDialogProps,
  type DialogContentProps,
  type DialogProps,
} from "./dialog";
export { Button, buttonVariants, type ButtonProps } from "./button";
export { Input, Label, Switch, Textarea, type SwitchProps } from "./form";
export { Avatar, avatarInitials, type AvatarProps } from "./avatar";
export { BRAND_COLORS, Logo, type LogoProps } from "./logo";
export { ErrorBoundary, type ErrorBoundaryProps } from "./error-boundary";
export { TabStrip, type TabStripProps } from "./tab-strip";
export { SettingToggleRow, type SettingToggleRowProps } from "./setting-toggle-row";
export {
  SettingsCallout,
  SettingsLoading,
  type SettingsCalloutProps,
  type SettingsCalloutVariant,
} from "./settings-rows";
export {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  type DropdownMenuItemProps,
} from "./dropdown-menu";
