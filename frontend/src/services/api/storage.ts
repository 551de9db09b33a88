// The storage family: the database's set-up, the settings table and the
// global variables.
import { invoke } from '@/shell'

/** Stored settings, key → value text. */
export type SettingsMap = Record<string, string>

export interface GlobalVariable {
  id: string
  name: string
  value: string
  /** Milliseconds since the Unix epoch. */
  created_at: number
  updated_at: number
}

export function initDatabase(): Promise<null> {
  return invoke<null>('init_database')
}

/** Adds the macros' enabled flag to a database made before it existed. */
export function applyIsEnabledMigration(): Promise<null> {
  return invoke<null>('apply_is_enabled_migration')
}

/** Stores the settings an earlier page kept in local storage (a JSON text); answers a report line. */
export function migrateSettingsFromLocalstorage(legacySettings: string): Promise<string> {
  return invoke<string>('migrate_settings_from_localstorage', { legacySettings })
}

/** The value of one setting, null when it was never stored. */
export function getSetting(key: string): Promise<string | null> {
  return invoke<string | null>('get_setting', { key })
}

export function setSetting(key: string, value: string): Promise<null> {
  return invoke<null>('set_setting', { key, value })
}

export function getAllSettings(): Promise<SettingsMap> {
  return invoke<SettingsMap>('get_all_settings')
}

/** Ordered by name. */
export function getAllGlobalVariables(): Promise<GlobalVariable[]> {
  return invoke<GlobalVariable[]>('get_all_global_variables')
}

/** Refused when the name is taken. */
export function createGlobalVariable(name: string, value: string): Promise<GlobalVariable> {
  return invoke<GlobalVariable>('create_global_variable', { name, value })
}

export function updateGlobalVariable(id: string, name: string, value: string): Promise<null> {
  return invoke<null>('update_global_variable', { id, name, value })
}

export function deleteGlobalVariable(id: string): Promise<null> {
  return invoke<null>('delete_global_variable', { id })
}
