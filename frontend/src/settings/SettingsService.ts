import * as storageApi from '@/services/api/storage'
import {
  defaultSettings,
  readAppSettings,
  settingsEntries,
  type AppSettings,
  type PartialAppSettings,
  type SettingsMap,
} from './appSettings'

// The settings as the page uses them. Readers never reject (they answer a
// neutral value so a view can still show its defaults); writers pass errors on
// so the caller can tell the user.
export class SettingsService {
  static async getSetting(key: string): Promise<string | null> {
    try {
      const value = await storageApi.getSetting(key)
      return typeof value === 'string' ? value : null
    } catch (error) {
      console.error(`Error getting setting ${key}:`, error)
      return null
    }
  }

  static async setSetting(key: string, value: string): Promise<void> {
    try {
      await storageApi.setSetting(key, value)
    } catch (error) {
      console.error(`Error setting ${key}:`, error)
      throw error
    }
  }

  static async getAllSettings(): Promise<SettingsMap> {
    try {
      const map = await storageApi.getAllSettings()
      return map && typeof map === 'object' && !Array.isArray(map) ? map : {}
    } catch (error) {
      console.error('Error getting all settings:', error)
      return {}
    }
  }

  static async getAppSettings(): Promise<AppSettings> {
    try {
      return readAppSettings(await SettingsService.getAllSettings())
    } catch (error) {
      console.error('Error loading app settings:', error)
      return defaultSettings()
    }
  }

  static async updateAppSettings(partial: PartialAppSettings): Promise<void> {
    try {
      // Started together; once all have ended, the first failure is passed on.
      const results = await Promise.allSettled(
        settingsEntries(partial).map(([key, value]) => SettingsService.setSetting(key, value)),
      )
      const failed = results.find((result) => result.status === 'rejected')
      if (failed) throw (failed as PromiseRejectedResult).reason
    } catch (error) {
      console.error('Error updating app settings:', error)
      throw error
    }
  }

  static async migrateFromLocalStorage(legacySettings: string): Promise<string> {
    try {
      return await storageApi.migrateSettingsFromLocalstorage(legacySettings)
    } catch (error) {
      console.error('Error migrating settings from localStorage:', error)
      throw error
    }
  }

  static async getThemeOnly(): Promise<string> {
    try {
      const theme = await SettingsService.getSetting('theme')
      return theme ? theme : 'dark'
    } catch (error) {
      console.error('Error getting theme:', error)
      return 'dark'
    }
  }
}
