// The macro library family: the stored macros, their actions, export and import.
import { invoke } from '@/shell'

/** A stored macro as the page reads it: the library may add members the page does not use. */
export interface StoredMacro {
  id: string
  name: string
  tags?: string
  icon_name?: string
  icon_color?: string
  is_enabled: boolean
  shortcut?: string | null
  execution_mode?: string
  updated_at: number
  last_opened?: number | null
  actions_count?: number
  [member: string]: unknown
}

/** A whole macro record, as the page writes a new one. */
export interface MacroRecord {
  id: string
  name: string
  created_at: number
  updated_at: number
  last_opened: number | null
  is_favorite: boolean
  is_enabled: boolean
  folder_id: string | null
  version: number
  tags: string
  execution_count: number
  icon_name: string
  icon_color: string
  shortcut: string | null
  execution_mode: string
  actions_count: number
  graph_json: string | null
}

/** A stored action of a list macro; its parameters are a JSON text. */
export interface MacroActionRecord {
  id: string
  macro_id: string
  action_type: string
  category: string | null
  parameters: string
  description: string | null
  repeat_count: number | null
  position: number
  position_x: number | null
  position_y: number | null
  is_enabled: boolean
  created_at: number
  updated_at: number
}

export interface MacroWithActions {
  macro_info: Record<string, unknown>
  actions: unknown[]
}

export interface UpdateShortcutParams {
  macroId: string
  /** Null removes the shortcut. */
  shortcut: string | null
  executionMode: string
}

/** The most recently updated first. */
export function getAllMacros(): Promise<StoredMacro[]> {
  return invoke<StoredMacro[]>('get_all_macros')
}

export function getMacroWithActions(macroId: string): Promise<MacroWithActions> {
  return invoke<MacroWithActions>('get_macro_with_actions', { macroId })
}

/** Replaces the stored macro that has the record's id. */
export function updateMacro(macroData: Record<string, unknown>): Promise<null> {
  return invoke<null>('update_macro', { macroData })
}

export function deleteMacro(macroId: string): Promise<null> {
  return invoke<null>('delete_macro', { macroId })
}

export function updateMacroIcon(macroId: string, iconName: string, iconColor: string): Promise<null> {
  return invoke<null>('update_macro_icon', { macroId, iconName, iconColor })
}

export function updateMacroShortcut(params: UpdateShortcutParams): Promise<null> {
  return invoke<null>('update_macro_shortcut', { params })
}

/** Stores a new macro with its actions in one step; answers the macro's id. */
export function saveMacroWithActions(
  macroData: MacroRecord | object,
  actions: readonly (MacroActionRecord | object)[],
): Promise<string> {
  return invoke<string>('save_macro_with_actions', { macroData, actions })
}

// ---- the rest of the library: creating, copying, whole action lists, export and import

/** Answers the new macro's id. */
export function createMacro(macroData: object): Promise<string> {
  return invoke<string>('create_macro', { macroData })
}

/** Answers the copy's id. */
export function duplicateMacro(macroId: string, duplicateName: string): Promise<string> {
  return invoke<string>('duplicate_macro', { macroId, duplicateName })
}

/** Replaces every action row of the macro. */
export function saveMacroActions(macroId: string, actions: readonly object[]): Promise<null> {
  return invoke<null>('save_macro_actions', { macroId, actions })
}

/** The export document's text. */
export function exportMacroToJson(macroId: string): Promise<string> {
  return invoke<string>('export_macro_to_json', { macroId })
}

export function exportMultipleMacrosToJson(macroIds: readonly string[]): Promise<string> {
  return invoke<string>('export_multiple_macros_to_json', { macroIds })
}

/** Answers the imported macro's new id. */
export function importMacroFromJson(jsonContent: string): Promise<string> {
  return invoke<string>('import_macro_from_json', { jsonContent })
}

export function importMultipleMacrosFromJson(jsonContent: string): Promise<string[]> {
  return invoke<string[]>('import_multiple_macros_from_json', { jsonContent })
}
