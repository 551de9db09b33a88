// Typed calls of the program commands that the frame itself uses.
import { invoke } from '@/shell'

export interface ActiveExecutionInfo {
  executionId: string
  macroId: string
  macroName: string
}

export interface DesktopMacroLaunch {
  macroId: string
  showOverlay: boolean
}

export const commands = {
  listActiveExecutions: () => invoke<ActiveExecutionInfo[]>('list_active_executions'),
  quitVelto: () => invoke<null>('quit_velto'),
  hideMainWindow: () => invoke<null>('hide_main_window'),
  showMainWindow: () => invoke<null>('show_main_window'),
  minimizeMainWindow: () => invoke<null>('minimize_main_window'),
  toggleMainWindowMaximized: () => invoke<boolean>('toggle_main_window_maximized'),
  startMainWindowDragging: () => invoke<null>('start_main_window_dragging'),
  showMacroOverlay: (focus: boolean) => invoke<null>('show_macro_overlay', { focus }),
  hideMacroOverlay: () => invoke<null>('hide_macro_overlay'),
  configureOverlayShortcut: (shortcut: string | null, previousShortcut: string | null) =>
    invoke<unknown>('configure_overlay_shortcut', { shortcut, previousShortcut }),
  takePendingMacroLaunch: () => invoke<DesktopMacroLaunch | null>('take_pending_macro_launch'),
  executeMacroByIdAsync: (macroId: string) => invoke<string>('execute_macro_by_id_async', { macroId }),
  logFrontendError: (context: string | null, message: string) =>
    invoke<null>('log_frontend_error', { context, message }),
}
