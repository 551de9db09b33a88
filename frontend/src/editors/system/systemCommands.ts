// Power and sleep commands: which group and command an action shows.
import type { Parameters } from './editorAction'

type Translate = (key: string) => string

export const POWER_COMMANDS = ['shutdown', 'restart', 'logout', 'lock'] as const
export const SLEEP_COMMANDS = ['sleepAction', 'hibernate'] as const
export type CommandGroup = 'power' | 'sleep'

const isPower = (value: unknown) => (POWER_COMMANDS as readonly unknown[]).includes(value)
const isSleep = (value: unknown) => (SLEEP_COMMANDS as readonly unknown[]).includes(value)
export const isCommand = (value: unknown): value is string => isPower(value) || isSleep(value)

export function shownGroup(parameters: Parameters): CommandGroup | null {
  if (isPower(parameters.commandType)) return 'power'
  if (isSleep(parameters.commandType)) return 'sleep'
  if (parameters.category === 'power' || parameters.category === 'sleep') return parameters.category
  return null
}

export function shownCommand(parameters: Parameters, defaultsEnabled: boolean): string | null {
  if (typeof parameters.commandType === 'string' && parameters.commandType !== '') return parameters.commandType
  if (isCommand(parameters.category)) return parameters.category
  if (!defaultsEnabled) return null
  return shownGroup(parameters) === 'sleep' ? 'sleepAction' : 'shutdown'
}

export const firstCommandOf = (group: CommandGroup) => (group === 'power' ? 'shutdown' : 'sleepAction')

const DESCRIPTION_KEYS: Record<string, string> = {
  shutdown: 'shutdownDescription',
  restart: 'restartDescription',
  logout: 'logoutDescription',
  lock: 'lockDescription',
  sleepAction: 'sleepDescription',
  hibernate: 'hibernateDescription',
}

export function commandDescription(command: unknown, t: Translate): string {
  const key = typeof command === 'string' ? DESCRIPTION_KEYS[command] : undefined
  return t(`editors.systemCommands.${key ?? 'title'}`)
}

/** The label key of a command's card ("sleepAction" shows as "sleep"). */
export const commandLabelKey = (command: string) =>
  `editors.systemCommands.${command === 'sleepAction' ? 'sleep' : command}`
