// The area-capture and screen families: the on-screen pickers, screen captures,
// the monitors' layout and the pointer's position.
import { invoke } from '@/shell'

export interface ScreenPoint {
  x: number
  y: number
}

/** A rectangle in virtual-screen pixels. */
export interface ScreenRect {
  x: number
  y: number
  width: number
  height: number
}

export interface AreaSelection extends ScreenRect {
  data_url: string
}

export interface ScreenCaptureResult extends ScreenRect {
  data_url: string
  timestamp?: number
}

export interface DisplayInfo extends ScreenRect {
  id: number
  is_primary: boolean
  scale_factor?: number
}

export interface ScreenConfiguration {
  displays: DisplayInfo[]
  total_bounds: ScreenRect
}

export type ScreenCaptureRequest = { capture_type: 'full' } | ({ capture_type: 'area' } & ScreenRect)

/** Opens the full-screen point picker; fails when the user cancels or after 30 s. */
export function capturePointWithSelection(): Promise<ScreenPoint> {
  return invoke<ScreenPoint>('capture_point_with_selection')
}

/** Opens the full-screen rectangle picker; fails when the user cancels or after 30 s. */
export function captureAreaWithSelection(): Promise<AreaSelection> {
  return invoke<AreaSelection>('capture_area_with_selection')
}

export function captureScreenArea(parameters: ScreenCaptureRequest): Promise<ScreenCaptureResult> {
  return invoke<ScreenCaptureResult>('capture_screen_area', { parameters })
}

export function getScreenConfiguration(): Promise<ScreenConfiguration> {
  return invoke<ScreenConfiguration>('get_screen_configuration')
}

export function getCurrentMousePosition(): Promise<ScreenPoint> {
  return invoke<ScreenPoint>('get_current_mouse_position')
}
