// Every view in the light theme at 800 × 600 and 1280 × 800, pictured and checked for text cut off.
import { screensIn } from '../lib/screens.js'

screensIn('light')
