export { cn } from "./cn";
export { normalizeIconClasses } from "./icons";
export { Icon, type IconProps } from "./Icon";
export {
  toast,
  ToastStore,
  useToastStore,
  type QueuedToast,
  type Toast,
  type ToastAction,
  type ToastState,
} from "./toast";
export { Toaster } from "./Toaster";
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
} from "./Dialog";
export { Button, buttonVariants, type ButtonProps } from "./Button";
export { Input, Label, Switch, Textarea, type SwitchProps } from "./form";
export { Avatar, avatarInitials, type AvatarProps } from "./Avatar";
export { BRAND_COLORS, Logo, type LogoProps } from "./Logo";
export { ErrorBoundary, type ErrorBoundaryProps } from "./ErrorBoundary";
export {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  type DropdownMenuItemProps,
} from "./DropdownMenu";
