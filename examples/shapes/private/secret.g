'a private function of the folder shapes'
