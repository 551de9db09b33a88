// The scheduler's client of the back end's task and history commands.
import * as historyApi from '@/services/api/history'
import type { ExecutionHistory, ScheduledTask } from '@/services/api/history'
import { initDatabase } from '@/services/api/storage'
import { newTaskToRow, rowToTask, taskToRow } from './convert'
import type { NewSchedulerTask, SchedulerTask } from './types'

function newTaskId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID()
  // Version-4 layout from Math.random where the page has no crypto.randomUUID.
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (c) => {
    const r = Math.floor(Math.random() * 16)
    return (c === 'x' ? r : (r & 0x3) | 0x8).toString(16)
  })
}

export const SchedulerDatabase = {
  async init(): Promise<void> {
    await initDatabase()
  },

  async getAllTasks(): Promise<SchedulerTask[]> {
    const rows = await historyApi.getAllScheduledTasks()
    return (Array.isArray(rows) ? rows : []).map((row) => rowToTask(row))
  },

  async createTask(task: NewSchedulerTask): Promise<string> {
    const now = Date.now()
    const record: ScheduledTask = { id: newTaskId(), ...newTaskToRow(task), created_at: now, updated_at: now }
    return historyApi.createScheduledTask(record)
  },

  async updateTask(task: SchedulerTask): Promise<void> {
    await historyApi.updateScheduledTask(taskToRow(task))
  },

  async deleteTask(id: string): Promise<void> {
    await historyApi.deleteScheduledTask(id)
  },

  async saveExecutionHistory(
    taskId: string,
    taskName: string,
    macroFilePath: string,
    macroName: string,
    timestamp: number,
    success: boolean,
    executionCount = 1,
    errorMessage: string | null = null,
  ): Promise<void> {
    await historyApi.saveExecutionHistory({
      taskId,
      taskName,
      macroFilePath,
      macroName,
      timestamp,
      success,
      executionCount,
      errorMessage,
      failedActionId: null,
      failedActionIndex: null,
      errorCategory: null,
      successfulActionCount: null,
    })
  },

  /** Never fails: a history that cannot be read is an empty one. */
  async getExecutionHistory(): Promise<ExecutionHistory[]> {
    try {
      const rows = await historyApi.getExecutionHistory()
      return Array.isArray(rows) ? rows : []
    } catch (error) {
      console.error('Error loading execution history:', error)
      return []
    }
  },

  async migrateFromLocalStorage(state: string, history: string): Promise<void> {
    await historyApi.migrateSchedulerData(state, history)
  },

  insertTestExecutionData: (): Promise<string> => historyApi.insertTestExecutionData(),
  clearTestExecutionData: (): Promise<string> => historyApi.clearTestExecutionData(),
}
