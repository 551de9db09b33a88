// Editor action types are kebab-case, stored ones snake_case. The map is a
// fixed table rather than the "-" → "_" rule: a type outside it (such as
// "application-launch") is stored exactly as the editor names it, and stored
// macros written that way must keep loading under the same name.

const EDITOR_TYPES = [
  'left-click',
  'right-click',
  'middle-click',
  'double-click',
  'click',
  'drag-drop',
  'move-mouse',
  'delay',
  'scroll',
  'wheel-up',
  'wheel-down',
  'conditional-click',
  'background-click',
  'image-click',
  'text-click',
  'key',
  'press-key',
  'hold-key',
  'release-key',
  'key-category',
  'ctrl-c',
  'ctrl-v',
  'ctrl-z',
  'ctrl-s',
  'alt-tab',
  'shortcut',
  'custom-shortcut',
  'text',
  'type-text',
  'text-category',
  'open-app',
  'launch-app',
  'run-macro',
  'shutdown',
  'restart',
  'sleep',
  'commands-category',
  'settings-category',
  'window-actions-category',
  'close-window',
  'minimize',
  'maximize',
  'switch-window',
  'window-category',
  'system-access-category',
  'if-element-exists',
  'if-color-detected',
  'if-text-found',
  'if-category',
  'loop',
  'repeat',
  'loop-category',
  'while-category',
  'wait',
  'pause-delay',
  'wait-element',
  'wait-time',
  'pause-category',
  'screenshot',
  'screen-record',
  'area-capture',
  'screenshot-category',
  'ocr-text',
  'ocr-category',
  'image-recognition-category',
  'notification',
  'show-message',
  'notification-category',
  'play-sound-category',
  'variable',
  'set-variable',
  'get-variable',
  'variables-category',
] as const

export type MappedEditorType = (typeof EDITOR_TYPES)[number]

/** Editor type → stored type, in the table's order. */
export const ACTION_TYPE_MAP: ReadonlyMap<string, string> = new Map(
  EDITOR_TYPES.map((type) => [type, type.replace(/-/g, '_')]),
)

const STORED_TO_EDITOR: ReadonlyMap<string, string> = new Map(
  [...ACTION_TYPE_MAP].map(([editor, stored]) => [stored, editor]),
)

export function toStoredActionType(editorType: string): string {
  return ACTION_TYPE_MAP.get(editorType) ?? editorType
}

export function toEditorActionType(storedType: string): string {
  return STORED_TO_EDITOR.get(storedType) ?? storedType
}
