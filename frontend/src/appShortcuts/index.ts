export {
  useAppShortcuts,
  attachShortcutListener,
  registerShortcutHandlers,
  loadShortcutOverrides,
  parseOverrides,
  getCombo,
  isCustomized,
  findConflict,
  assign,
  setCapturing,
  type AssignResult,
  type ExternalShortcut,
  type ShortcutConflict,
} from './useAppShortcuts'
export { comboFromKeyEvent } from './combos'
export {
  SHORTCUT_CATEGORIES,
  SHORTCUT_DEFINITIONS,
  type ShortcutDefinition,
  type ShortcutCategory,
} from './definitions'
